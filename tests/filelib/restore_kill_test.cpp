#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/filelib/backup_test_support.h"

using namespace backup_testing;
using namespace archive_fixtures;

// A restore killed at any step of its swap leaves, once the next start-up has run, the old library or
// the new one, whole: books and records from the same side, and no staging behind.
TEST(RestoreJournal, RestoreKilledAtEveryStepLeavesTheOldOrTheNewLibrary) {
  bool sawOld = false, sawNew = false;
  for (int step = 1;; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    LibraryHome lib;
    const fs::path documents = lib.home.documents();
    // The new library, backed up and put aside.
    addBook(lib, "shared.chm", "new shared");
    addBook(lib, "added.epub", "added");
    ASSERT_TRUE(lib.context()->save());
    ASSERT_TRUE(WPJFMDataCenter::sharedCenter()->backupSQLDataToFilename(kZipName, true));
    fs::rename(documents / kZipName, lib.home.path() / kZipName);
    const std::string newBooks = listing(documents, {".wpjfilemanager"});
    // The old library in its place.
    WPJFMDataCenter::resetSharedCenterForTesting();
    for (const auto& entry : fs::directory_iterator(documents)) fs::remove_all(entry.path());
    addBook(lib, "shared.chm", "old shared");
    addBook(lib, "old.chm", "old");
    ASSERT_TRUE(lib.context()->save());
    const std::string oldBooks = listing(documents, {".wpjfilemanager"});
    WPJFMDataCenter::resetSharedCenterForTesting();
    fs::rename(lib.home.path() / kZipName, documents / kZipName);

    const std::string argument = std::to_string(step);
    const pid_t helper = fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
      execl(RESTORE_KILL_HELPER, RESTORE_KILL_HELPER, argument.c_str(), nullptr);
      _exit(127);
    }
    int status = 0;
    waitpid(helper, &status, 0);
    const bool ranToEnd = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    ASSERT_TRUE(ranToEnd || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) << status;

    // The next start-up.
    const std::vector<std::string> records = recordNames();
    const std::string books = listing(documents, {".wpjfilemanager", kZipName});
    if (records == std::vector<std::string>{"old.chm", "shared.chm"}) {
      EXPECT_EQ(books, oldBooks);
      sawOld = true;
    } else {
      EXPECT_EQ(records, (std::vector<std::string>{"added.epub", "shared.chm"}));
      // Items the archive does not hold stay: the old library's own book is there with the new ones.
      std::string expected = newBooks;
      expected += "old.chm " + std::to_string(std::hash<std::string>{}("old")) + "\n";
      std::vector<std::string> lines;
      for (std::size_t at = 0, end; (end = expected.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(expected.substr(at, end - at));
      std::sort(lines.begin(), lines.end());
      expected.clear();
      for (const auto& line : lines) expected += line + "\n";
      EXPECT_EQ(books, expected);
      sawNew = true;
    }
    EXPECT_TRUE(fs::exists(documents / kZipName));
    EXPECT_TRUE(leftoverStaging().empty());
    if (ranToEnd) break;
    ASSERT_LT(step, 50) << "the restore never ran to its end";
  }
  EXPECT_TRUE(sawOld);
  EXPECT_TRUE(sawNew);
}
