/*
 * Tests cloud sync in the file library. They cover passes while sync is off or not offered,
 * attaching and merging, announcing overlapping passes, sending another machine's deletion to the
 * trash, and a restore moving the library into a sync set of its own. SyncedLibrary configures
 * each test on the virtual clock with a private sync folder named through TOMELET_CLOUD_DIR. It
 * then resets the shared center so that the center opens with that setup, and it records begin and
 * end notifications in activity. settle drives the main loop until activeMergeCount is zero, so
 * the checks after it see finished passes.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <thread>

#include "filelib/file_manager_defaults.h"
#include "filelib/wpjfm_file.h"
#include "platform/base/uuid.h"
#include "platform/cloud/cloud_file_system.h"
#include "platform/cloud/sync_file.h"
#include "platform/cloud/sync_records.h"
#include "platform/dispatch/run_loop.h"
#include "tests/filelib/filelib_test_support.h"

namespace fs = std::filesystem;

namespace {

// A library with sync offered, on the virtual clock, whose sync folder is its own.
struct SyncedLibrary {
  // The offer, identifier, switch and environment are set before the shared center is reset,
  // because the ensemble is set up when the store opens. An empty identifier gives the set name
  // the tests expect, "MainStore". folderExists false leaves the sync folder missing so that
  // attaching fails.
  explicit SyncedLibrary(bool switchedOn = true, bool folderExists = true, bool offered = true) {
    dispatch::RunLoop::main().useVirtualClockForTesting();
    if (folderExists) fs::create_directories(cloud());
    ::setenv("TOMELET_CLOUD_DIR", cloud().c_str(), 1);
    WPJFMConfiguration::sharedConfiguration().setSupportsCloudSync(offered);
    WPJFMConfiguration::sharedConfiguration().setEnsembleIdentifier("");
    WPJFileManagerDefaults().setICloudSyncEnabled(switchedOn);
    WPJFMDataCenter::resetSharedCenterForTesting();
    // Each notification appends one entry; an end carrying an error becomes "end with error N",
    // with N that error's "code" value, or 0 if the value has none.
    for (const char* name : {kWPJFMSyncActivityDidBeginNotification, kWPJFMSyncActivityDidEndNotification})
      tokens.push_back(base::NotificationCenter::defaultCenter().addObserver(name, nullptr, [this](const base::Notification& n) {
        const base::Value* error = n.userInfo.count(kWPJFMSyncActivityErrorKey) ? &n.userInfo.at(kWPJFMSyncActivityErrorKey) : nullptr;
        activity.push_back(n.name == kWPJFMSyncActivityDidBeginNotification ? "begin"
                           : error ? "end with error " + std::to_string(error->find("code")->integer().value_or(0))
                                   : "end");
      }));
  }
  // Observers are removed first so no notification reaches activity after it is gone; then the
  // center, the offer and the environment variable are undone.
  ~SyncedLibrary() {
    for (const auto& token : tokens) base::NotificationCenter::defaultCenter().removeObserver(token);
    WPJFMDataCenter::resetSharedCenterForTesting();
    WPJFMConfiguration::sharedConfiguration().setSupportsCloudSync(false);
    ::unsetenv("TOMELET_CLOUD_DIR");
  }
  // The sync folder lies inside the temporary home, so each library's set files belong to it
  // alone.
  fs::path cloud() const { return lib.home.path() / "SharedFolder"; }
  std::shared_ptr<WPJFMDataCenter> center() const { return WPJFMDataCenter::sharedCenter(); }
  // Runs the main loop until no pass is in progress.
  void settle() {
    // Stops once activeMergeCount reaches zero, with 600 as the bound handed to runUntil.
    dispatch::RunLoop::main().runUntil([&] { return center()->activeMergeCount() == 0; }, 600);
  }
  // Each book is saved at once, and with sync switched on that save starts a pass.
  std::shared_ptr<WPJFMFile> addBook(const std::string& filename, const std::string& uid) {
    auto url = base::URL::fileURLWithPath(lib.put(lib.home.documents() / filename).string());
    auto file = center()->addFileWithURL(url, "WPJFMFile", {{"title", filename}, {"uid", uid}}, nullptr);
    EXPECT_TRUE(center()->mainManagedObjectContext()->save());
    return file;
  }
  // "a.chm" in the backup `filename` and in the set; "b.chm" added after it, in the set only.
  bool backUpThenAddAnother(const std::string& filename) {
    // a.chm is saved and merged before the backup, so the backup holds uid U1. b.chm comes
    // afterwards, so only the live store and the sync set hold U2.
    addBook("a.chm", "U1");
    settle();
    if (!center()->backupSQLDataToFilename(filename, false)) return false;
    addBook("b.chm", "U2");
    settle();
    return true;
  }
  // Reads the 'machine' row of Z_SYNCMETA straight from the store file with SQLite. It returns an
  // empty Value when the row is missing, null or empty, so the tests can compare it before and
  // after a restore.
  base::Value machine() const {
    sqlite3* db = nullptr;
    sqlite3_open(center()->localPersistentStoreURL().path().c_str(), &db);
    std::string value;
    sqlite3_exec(db, "SELECT value FROM Z_SYNCMETA WHERE key = 'machine'", [](void* out, int, char** v, char**) {
      *static_cast<std::string*>(out) = v[0] ? v[0] : "";
      return 0;
    }, &value, nullptr);
    sqlite3_close(db);
    return value.empty() ? base::Value() : base::Value(value);
  }

  LibraryHome lib;
  std::vector<base::ObserverToken> tokens;
  std::vector<std::string> activity;
};

// The files in a folder and below it, sorted.
std::vector<std::string> filesBelow(const fs::path& folder) {
  // The error code swallows a missing folder, which then lists as empty. Paths are made relative
  // to folder and sorted, so two listings compare equal whatever the directory order.
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); ++it)
    names.push_back(it->path().lexically_relative(folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// In both cases, not offered with the switch on and offered with the switch off, there is no
// ensemble. Neither a requested pass nor a save runs anything, and the completion is never called.
TEST(WPJFMSync, APassWhileSyncIsOffOrNotOfferedDoesNothing) {
  for (auto [offered, switchedOn] : {std::pair{false, true}, std::pair{true, false}}) {
    SyncedLibrary library(switchedOn, true, offered);
    EXPECT_FALSE(library.center()->ensemble());
    bool called = false;
    library.center()->synchronizeWithCompletion([&](auto) { called = true; });
    library.addBook("a.chm", "U1");  // saves start no pass either
    dispatch::RunLoop::main().runFor(10);
    EXPECT_FALSE(called);
    EXPECT_TRUE(library.activity.empty());
    EXPECT_EQ(library.center()->activeMergeCount(), 0u);
  }
}

// With sync switched on, the ensemble exists as soon as the store opens, named "MainStore" and
// rooted at the private sync folder.
TEST(WPJFMSync, SwitchedOnPassesAttachThenMergeAndSavesAndArrivingFilesStartPasses) {
  SyncedLibrary library;
  auto center = library.center();
  ASSERT_TRUE(center->ensemble());  // set up when the store was opened
  EXPECT_EQ(center->ensemble()->ensembleIdentifier(), "MainStore");
  EXPECT_EQ(center->ensemble()->cloudFileSystem()->rootPath(), library.cloud());

  int completions = 0;
  std::optional<base::Error> result;
  center->synchronizeWithCompletion([&](std::optional<base::Error> error) {
    ++completions;
    result = error;
  });
  // A requested pass is counted at once, before the main loop has run it.
  EXPECT_EQ(center->activeMergeCount(), 1u);
  library.settle();
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(result);
  EXPECT_EQ(library.activity, (std::vector<std::string>{"begin", "end"}));
  EXPECT_TRUE(center->ensemble()->isAttached());

  library.addBook("a.chm", "U1");  // every save of the main context starts a pass
  EXPECT_EQ(center->activeMergeCount(), 1u);
  library.settle();
  // The update is posted from another thread, yet its pass is announced and finished while the
  // main loop runs, which gives the third begin and end pair.
  std::thread([] { base::NotificationCenter::defaultCenter().post(cloud::kCloudFileSystemDidUpdateFilesNotification, nullptr); }).join();
  dispatch::RunLoop::main().runUntil([&] { return library.activity.size() == 6; }, 600);
  EXPECT_EQ(library.activity, (std::vector<std::string>{"begin", "end", "begin", "end", "begin", "end"}));

  // disableSync drops the ensemble. After it, neither a save nor a request adds activity, and the
  // new completion is not called, so completions stays 1.
  center->disableSync();
  EXPECT_FALSE(center->ensemble());
  library.addBook("b.chm", "U2");
  center->synchronizeWithCompletion([&](auto) { ++completions; });
  dispatch::RunLoop::main().runFor(10);
  EXPECT_EQ(library.activity.size(), 6u);
  EXPECT_EQ(completions, 1);
}

// A missing sync folder fails the attach with kCloudContainerMissing, shown as "end with error 1".
// The ensemble stays but unattached, and once the folder exists the next pass attaches.
TEST(WPJFMSync, AFailedAttachEndsTheActivityWithItsErrorAndTheNextPassTriesAgain) {
  SyncedLibrary library(true, /*folderExists=*/false);
  auto center = library.center();
  std::optional<base::Error> result;
  center->synchronizeWithCompletion([&](std::optional<base::Error> error) { result = error; });
  library.settle();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->code, cloud::kCloudContainerMissing);
  EXPECT_EQ(library.activity, (std::vector<std::string>{"begin", "end with error 1"}));
  ASSERT_TRUE(center->ensemble());  // the switch stays on
  EXPECT_FALSE(center->ensemble()->isAttached());

  fs::create_directories(library.cloud());
  // A null completion is accepted, as when nothing waits on the pass.
  center->synchronizeWithCompletion(nullptr);
  library.settle();
  EXPECT_EQ(library.activity.back(), "end");
  EXPECT_TRUE(center->ensemble()->isAttached());
}

// Two passes requested back to back are both counted and both complete, but only one begin and one
// end are announced; with the folder missing, that single end carries the error.
TEST(WPJFMSync, OverlappingPassesAnnounceOneBeginAndOneEndWithTheLastPassesError) {
  for (bool folderExists : {true, false}) {
    SyncedLibrary library(true, folderExists);
    auto center = library.center();
    int completions = 0;
    for (int i = 0; i < 2; ++i) center->synchronizeWithCompletion([&](auto) { ++completions; });
    EXPECT_EQ(center->activeMergeCount(), 2u);
    library.settle();
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(library.activity, (std::vector<std::string>{"begin", folderExists ? "end" : "end with error 1"}));
  }
}

TEST(WPJFMSync, ABookDeletedByAnotherMachineGoesToTheTrashNotAway) {
  SyncedLibrary library;
  testing_support::TempDir desktop;  // the trash of this test, not the user's
  ::setenv("HOME", desktop.path().c_str(), 1);
  ::setenv("XDG_DATA_HOME", (desktop.path() / "data").c_str(), 1);
  auto center = library.center();
  library.addBook("a.chm", "U1");
  library.addBook("b.chm", "U2");
  library.settle();
  ASSERT_TRUE(center->ensemble()->isAttached());

  // Another machine's change set deletes one of them.
  const std::string other = base::UUID().UUIDString();
  // Another machine's files go in a folder named by its UUID under the set's folder.
  const fs::path folder = library.cloud() / "MainStore" / other;
  fs::create_directories(folder);
  // One change set from that machine holds a single Delete of WPJFMFile U1, which is a.chm's uid.
  cloud::ChangeSet set{other, 1, 1000, {cloud::Change{cloud::Change::Kind::Delete, "WPJFMFile", "U1", {}, {1000, other}}}};
  std::error_code ec;
  ASSERT_TRUE(cloud::writeSyncFile(folder, cloud::SyncFileName{cloud::SyncFileKind::Changes, 1}, 1000, cloud::encodeChangeSet(set), ec));
  center->synchronizeWithCompletion(nullptr);
  library.settle();
  dispatch::RunLoop::main().runFor(0);

  EXPECT_FALSE(WPJFMFile::fileByFilename("a.chm"));
  EXPECT_TRUE(WPJFMFile::fileByFilename("b.chm"));
  EXPECT_FALSE(fs::exists(library.lib.home.documents() / "a.chm"));
  EXPECT_TRUE(fs::exists(desktop.path() / "data" / "Trash" / "files" / "a.chm"));
  EXPECT_TRUE(fs::exists(library.lib.home.documents() / "b.chm"));
}

// The restore switches to a new set identifier that is also written to the defaults, and it
// attaches that set and changes the machine entry. b.chm, which went to the old set after the
// backup, is therefore not merged back. The user's switch stays on.
TEST(WPJFMSync, ARestoreJoinsASyncSetOfItsOwnAndPullsNothingBack) {
  SyncedLibrary library;
  auto center = library.center();
  ASSERT_TRUE(library.backUpThenAddAnother("Library_Backup.zip"));
  // The machine entry before the restore, used to show that the restore replaced it.
  const base::Value before = library.machine();
  const std::string oldSet = center->ensemble()->ensembleIdentifier();

  base::Error error;
  ASSERT_TRUE(center->restoreFromFilename("Library_Backup.zip", &error)) << error.localizedDescription();
  ASSERT_TRUE(center->ensemble());
  EXPECT_NE(center->ensemble()->ensembleIdentifier(), oldSet);
  EXPECT_EQ(center->ensemble()->ensembleIdentifier(), WPJFileManagerDefaults().ensembleIdentifier());
  library.settle();
  EXPECT_TRUE(center->ensemble()->isAttached());
  EXPECT_NE(library.machine(), before);
  EXPECT_EQ(library.activity.back(), "end");
  EXPECT_TRUE(WPJFMFile::fileByFilename("a.chm"));
  EXPECT_FALSE(WPJFMFile::fileByFilename("b.chm"));  // the old set does not bring it back
  EXPECT_TRUE(WPJFileManagerDefaults().iCloudSyncEnabled());  // the user's switch is untouched
}

// For each step the helper restores with sync on and kills itself at that swap step. The loop ends
// at the first run the helper finishes without being killed, and 50 steps is the bound.
TEST(WPJFMSync, ARestoreCutOffAfterItsSwapIsFinishedInASyncSetOfItsOwn) {
  for (int step = 1;; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    SyncedLibrary library;
    auto center = library.center();
    ASSERT_TRUE(library.backUpThenAddAnother("Tomelet_Backup.zip"));
    // The old set's files are listed now to show later that the restored library writes nothing
    // into them.
    const fs::path oldSet = library.cloud() / center->ensemble()->ensembleIdentifier();
    const std::vector<std::string> oldSetFiles = filesBelow(oldSet);
    // This test's reference is dropped before the shared center is reset, as when the program
    // quits.
    center.reset();
    WPJFMDataCenter::resetSharedCenterForTesting();  // the program quits, a restore is started again

    const std::string argument = std::to_string(step);
    const pid_t helper = fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
      // The argument "sync" makes the helper offer sync and take the set identifier from the
      // defaults, as the program does.
      execl(RESTORE_KILL_HELPER, RESTORE_KILL_HELPER, argument.c_str(), "sync", nullptr);
      _exit(127);
    }
    int status = 0;
    waitpid(helper, &status, 0);
    // Exit status 0 means the restore finished; any other outcome must be the SIGKILL raised by
    // the step hook.
    const bool ranToEnd = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    ASSERT_TRUE(ranToEnd || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) << status;

    // The next start: the configuration is filled from the preferences, then the library opens.
    base::UserDefaults::resetStandardUserDefaultsForTesting();
    const std::string identifier = WPJFileManagerDefaults().ensembleIdentifier().value_or("");
    WPJFMConfiguration::sharedConfiguration().setEnsembleIdentifier(identifier);
    center = library.center();
    ASSERT_TRUE(center->ensemble());
    const std::string named = WPJFileManagerDefaults().ensembleIdentifier().value_or("");
    // A stored identifier means the restore finished. Otherwise the old library opened, and only
    // an ensemble is required of it.
    if (!named.empty()) {  // the restore was finished: the library is the restored one
      EXPECT_EQ(center->ensemble()->ensembleIdentifier(), named);
      EXPECT_EQ(WPJFMConfiguration::sharedConfiguration().ensembleIdentifier(), named);
      center->synchronizeWithCompletion(nullptr);
      library.settle();
      EXPECT_TRUE(center->ensemble()->isAttached());
      EXPECT_TRUE(WPJFMFile::fileByFilename("a.chm"));
      EXPECT_FALSE(WPJFMFile::fileByFilename("b.chm"));  // the old set pulls nothing back
      EXPECT_EQ(filesBelow(oldSet), oldSetFiles);        // and receives nothing
    }
    if (ranToEnd) break;
    ASSERT_LT(step, 50) << "the restore never ran to its end";
  }
}
