#include <gtest/gtest.h>

#include "filelib/backup_restore_runner.h"
#include "platform/dispatch/run_loop.h"
#include "tests/filelib/backup_test_support.h"

using namespace backup_testing;
using namespace archive_fixtures;

namespace {

struct Configured : LibraryHome {
  Configured() {
    dispatch::RunLoop::main().useVirtualClockForTesting();
    WPJFMConfiguration::sharedConfiguration().setBackupFileNames({kZipName, kOlderName});
  }
  ~Configured() { WPJFMConfiguration::sharedConfiguration().setBackupFileNames({}); }
};

}  // namespace

// The start callback runs before the work, the end callback and the outcome after it, all on the main
// thread; a failed restore reaches the completion with its reason.
TEST(BackupRestoreRunner, CallbacksAroundTheWorkOnTheMainThread) {
  Configured lib;
  addBook(lib, "a.chm", "a");
  ASSERT_TRUE(lib.context()->save());
  std::vector<std::string> events;
  WPJFMBackupRestoreCallbacks callbacks{
      [&](bool restore) { events.push_back(std::string(restore ? "restore" : "backup") + " started"); },
      [&](bool restore) { events.push_back(std::string(restore ? "restore" : "backup") + " ended"); }};
  auto completion = [&](const std::optional<base::Error>& failure) {
    EXPECT_TRUE(dispatch::isMainThread());
    events.push_back(failure ? "failed: " + failure->localizedDescription() : "done");
  };

  WPJFMRunBackup(true, callbacks, completion);
  EXPECT_EQ(events, std::vector<std::string>{"backup started"});
  ASSERT_TRUE(dispatch::RunLoop::main().runUntil([&] { return events.size() == 3; }, 60));
  EXPECT_EQ(events, (std::vector<std::string>{"backup started", "backup ended", "done"}));
  EXPECT_TRUE(fs::exists(lib.home.documents() / kZipName));

  events.clear();
  WPJFMRunRestore(kOlderName, callbacks, completion);
  ASSERT_TRUE(dispatch::RunLoop::main().runUntil([&] { return events.size() == 3; }, 60));
  EXPECT_EQ(events[1], "restore ended");
  EXPECT_EQ(events[2].rfind("failed: Nothing was restored", 0), 0u) << events[2];
}

// "Restore" picks the first configured name present; "Delete Backup" removes every configured name.
TEST(BackupRestoreRunner, BackupFilesInDocuments) {
  Configured lib;
  EXPECT_FALSE(WPJFMFirstBackupFileInDocuments());
  writeFile(lib.home.documents() / kOlderName, "older");
  EXPECT_EQ(WPJFMFirstBackupFileInDocuments(), kOlderName);
  writeFile(lib.home.documents() / kZipName, "zip");
  EXPECT_EQ(WPJFMFirstBackupFileInDocuments(), kZipName);
  WPJFMDeleteBackupFiles();
  EXPECT_FALSE(fs::exists(lib.home.documents() / kZipName));
  EXPECT_FALSE(fs::exists(lib.home.documents() / kOlderName));
}

// The help page names the backup file once and keeps its viewport element for the help screen.
TEST(BackupRestoreRunner, HelpPageNamesTheBackupFile) {
  Configured lib;
  auto page = WPJFMBackupHelpPage();
  ASSERT_TRUE(page);
  EXPECT_NE(page->HTML.find("<code>Tomelet_Backup.zip</code>"), std::string::npos);
  EXPECT_EQ(page->HTML.find("%"), std::string::npos);
  EXPECT_NE(page->HTML.find("name=\"viewport\""), std::string::npos);
  EXPECT_TRUE(fs::exists(fs::path(page->baseURL.path()) / "help_backup_restore.html"));
}
