/*
 * Tests the directory watcher against a real temporary folder on the main run loop, driven by a
 * virtual clock so report times come out exact. Each test starts a watcher whose handlers record
 * the kind of report, the file name and the loop time since start. The test then changes the
 * folder, runs the loop to set times and compares the reports. The timings checked are these: a
 * copy is reported 0.5 s after its size stops changing, and an empty file at its tenth empty
 * reading. A removal is reported after one second unless the name comes back first, which makes it
 * a replacement. Other tests count the process's inotify watches through /proc to see that stop
 * and destruction release them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/dispatch/run_loop.h"
#include "tests/support/temp_home.h"
#include "toolkit/watcher/directory_contents_watcher.h"

using dispatch::RunLoop;
namespace fs = std::filesystem;

namespace {

// What the watcher reported, with the loop time of each report.
struct Report {
  std::string what;  // "copied", "replaced" or "removed"
  std::string name;
  // Seconds since the watcher started, rounded to the millisecond by elapsed().
  double at;
  // Member-wise equality lets whole report vectors be compared in one EXPECT_EQ, order included.
  friend bool operator==(const Report&, const Report&) = default;
};

// Lets gtest print mismatched reports readably.
std::ostream& operator<<(std::ostream& out, const Report& r) { return out << r.what << " " << r.name << " @" << r.at; }

// Logs delegate calls under their own prefix, so one vector can show their order against the
// handler's.
class Delegate : public WPJDirectoryContentsWatcherDelegate {
 public:
  std::vector<std::string> calls;
  void directoryWatcherDidFinishCopyItemAtURLIsReplacement(WPJDirectoryContentsWatcher&, const base::URL& url,
                                                           bool isReplacement) override {
    calls.push_back("delegate copied " + url.lastPathComponent());
  }
  void directoryWatcherDidRemoveItemAtURL(WPJDirectoryContentsWatcher&, const base::URL& url) override {
    calls.push_back("delegate removed " + url.lastPathComponent());
  }
};

// The number of inotify watches this process holds, from the kernel's own account.
size_t inotifyWatchCount() {
  size_t count = 0;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // Each inotify instance appears as a descriptor linking to this anonymous inode; other
    // descriptors, and links that fail to read, are skipped.
    if (fs::read_symlink(fd.path(), error).string() != "anon_inode:inotify") continue;
    std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
    // fdinfo has one "inotify wd:" line per watch, so summing these over all instances gives the
    // process's total.
    for (std::string line; std::getline(info, line);) count += line.rfind("inotify wd:", 0) == 0;
  }
  return count;
}

class WatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With a virtual clock, runUntil jumps time forward without waiting, so report times are
    // deterministic.
    loop.useVirtualClockForTesting();
    folder = dir.path() / "Documents";
    fs::create_directory(folder);
  }

  std::shared_ptr<WPJDirectoryContentsWatcher> startWatcher() {
    auto watcher = WPJDirectoryContentsWatcher::initWithDirectoryURL(base::URL::fileURLWithPath(folder.string()));
    // Taken before start() so that elapsed() and runTo() measure from the watcher's start.
    start = loop.now();
    watcher->setFinishCopyHandler([this](const base::URL& url, bool isReplacement) {
      reports.push_back({isReplacement ? "replaced" : "copied", url.lastPathComponent(), elapsed()});
    });
    watcher->setRemoveItemHandler(
        [this](const base::URL& url) { reports.push_back({"removed", url.lastPathComponent(), elapsed()}); });
    // start() returns false when the folder cannot be watched, as the last test shows.
    EXPECT_TRUE(watcher->start());
    return watcher;
  }

  // The default mode truncates, replacing the content; std::ios::app appends, which changes the
  // size and so restarts the settling wait.
  void write(const fs::path& path, std::string_view text, std::ios::openmode mode = std::ios::trunc) {
    std::ofstream(path, std::ios::binary | std::ios::out | mode) << text;
  }
  // Loop time since the watcher started, to the millisecond.
  double elapsed() const { return std::round((loop.now() - start) * 1000) / 1000; }
  // Runs the loop up to `t` seconds after the watcher started.
  void runTo(double t) { loop.runUntil(start + t); }

  RunLoop& loop = RunLoop::main();
  testing_support::TempDir dir;
  fs::path folder;
  double start = 0;
  std::vector<Report> reports;
};

TEST_F(WatcherTest, PlainCopyIsReportedHalfASecondAfterItsSizeSettles) {
  fs::path source = dir.path() / "book.chm";
  write(source, std::string(100000, 'x'));
  auto watcher = startWatcher();
  // A copy made by another process, unlike the in-process writes used elsewhere.
  ASSERT_EQ(std::system(("cp '" + source.string() + "' '" + folder.string() + "/'").c_str()), 0);
  runTo(0.49);
  EXPECT_TRUE(reports.empty());
  runTo(2);
  // Nothing before 0.49 and a report at 0.5: the size settled at once, and the report came half a
  // second later.
  EXPECT_EQ(reports, (std::vector<Report>{{"copied", "book.chm", 0.5}}));
}

TEST_F(WatcherTest, ItemMovedInIsReportedThoughItSendsNoWriteEvent) {
  fs::path source = dir.path() / "moved.epub";
  write(source, "complete");
  auto watcher = startWatcher();
  // A rename into the folder creates the item whole, and it is still reported 0.5 s later.
  fs::rename(source, folder / "moved.epub");
  runTo(3);
  EXPECT_EQ(reports, (std::vector<Report>{{"copied", "moved.epub", 0.5}}));
}

TEST_F(WatcherTest, FileGrownInStepsIsReportedOnlyWhenItStopsGrowing) {
  auto watcher = startWatcher();
  fs::path file = folder / "growing.chm";
  write(file, "part 1");
  // The last write at 1.2 starts the final 0.5 s wait, so the report lands at 1.7.
  for (double t : {0.3, 0.6, 0.9, 1.2}) {
    runTo(t);
    write(file, "more", std::ios::app);  // each write restarts the wait
  }
  runTo(1.69);
  EXPECT_TRUE(reports.empty());
  runTo(3);
  EXPECT_EQ(reports, (std::vector<Report>{{"copied", "growing.chm", 1.7}}));
}

TEST_F(WatcherTest, AdditionSeenFirstThroughAnItemEventIsNotLost) {
  auto watcher = startWatcher();
  write(folder / "a", "1");
  runTo(0.1);
  // The item's write is handled before the folder's event for b: it must not swallow b.
  write(folder / "a", "2", std::ios::app);
  write(folder / "b", "1");
  runTo(3);
  // Both names last changed at 0.1, so both are reported at 0.6.
  EXPECT_EQ(reports, (std::vector<Report>{{"copied", "a", 0.6}, {"copied", "b", 0.6}}));
}

TEST_F(WatcherTest, FileThatStaysEmptyIsReportedAtItsTenthEmptyReading) {
  auto watcher = startWatcher();
  // Readings 0.5 s apart reach the tenth empty one at 5.0.
  write(folder / "empty.txt", "");
  runTo(4.9);
  EXPECT_TRUE(reports.empty());
  runTo(10);
  EXPECT_EQ(reports, (std::vector<Report>{{"copied", "empty.txt", 5.0}}));
}

TEST_F(WatcherTest, RemovalIsConfirmedAfterOneSecondAndQuickReplacementIsOneReplacedCopy) {
  // These files exist before start, so they are in the initial listing and their removal is a
  // removal of known items.
  write(folder / "gone.chm", "old");
  write(folder / "replaced.chm", "old");
  write(folder / "late.chm", "old");
  auto watcher = startWatcher();
  fs::remove(folder / "gone.chm");
  fs::remove(folder / "replaced.chm");
  fs::remove(folder / "late.chm");
  runTo(0.4);
  // It comes back at 0.4, inside the one-second window, so it is reported as replaced at 0.4 + 0.5
  // = 0.9 and never as removed.
  write(folder / "replaced.chm", "new contents");
  runTo(1.5);
  // It comes back at 1.5, after its removal was confirmed at 1.0, so it counts as a fresh copy
  // reported at 2.0.
  write(folder / "late.chm", "new contents");
  runTo(5);
  EXPECT_EQ(reports, (std::vector<Report>{{"replaced", "replaced.chm", 0.9},
                                          {"removed", "gone.chm", 1.0},
                                          {"removed", "late.chm", 1.0},
                                          {"copied", "late.chm", 2.0}}));
}

TEST_F(WatcherTest, ItemRemovedWhileBeingCopiedIsReportedOnlyAsRemoved) {
  auto watcher = startWatcher();
  write(folder / "partial.chm", "");
  runTo(0.2);
  // Removed at 0.2 before its copy settled, it is reported only as removed, at 0.2 + 1 = 1.2.
  fs::remove(folder / "partial.chm");
  runTo(10);
  EXPECT_EQ(reports, (std::vector<Report>{{"removed", "partial.chm", 1.2}}));
}

TEST_F(WatcherTest, TwoHundredFilesCopiedAtOnceAreAllReported) {
  auto watcher = startWatcher();
  for (int i = 0; i < 200; ++i) write(folder / ("f" + std::to_string(i)), "content " + std::to_string(i));
  // The dot-named file must not be reported; the set confirms that the 200 reports cover 200
  // distinct names.
  write(folder / ".hidden", "skipped");
  runTo(3);
  ASSERT_EQ(reports.size(), 200u);
  std::set<std::string> names;
  for (const auto& r : reports) {
    EXPECT_EQ(r.what, "copied");
    names.insert(r.name);
  }
  EXPECT_EQ(names.size(), 200u);
}

TEST_F(WatcherTest, DelegateHearsFirstThenTheHandlersAndAGoneDelegateIsSkipped) {
  auto delegate = std::make_shared<Delegate>();
  auto watcher = startWatcher();
  watcher->setDelegate(delegate);
  // The handler writes through this pointer, so the test can redirect it once the delegate is
  // gone.
  std::vector<std::string>* calls = &delegate->calls;
  watcher->setFinishCopyHandler([&](const base::URL& url, bool) { calls->push_back("handler copied " + url.lastPathComponent()); });
  write(folder / "a", "1");
  runTo(1);
  // The delegate hears each copy before the handler does.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"delegate copied a", "handler copied a"}));
  std::vector<std::string> handlerOnly;
  calls = &handlerOnly;
  // Once the last shared_ptr to the delegate is released, only the handler hears b.
  delegate.reset();
  write(folder / "b", "1");
  runTo(2);
  EXPECT_EQ(handlerOnly, (std::vector<std::string>{"handler copied b"}));
}

TEST_F(WatcherTest, StoppingOrDestroyingReleasesEveryWatchAndReportsNothingMore) {
  size_t before = inotifyWatchCount();
  auto watcher = startWatcher();
  for (int i = 0; i < 5; ++i) write(folder / ("f" + std::to_string(i)), "");
  write(folder / "kept", "x");
  runTo(0.1);
  // Five empty files plus kept make six items still being copied, and the folder makes seven
  // watches.
  EXPECT_EQ(inotifyWatchCount(), before + 7);  // the folder and one per item being copied
  // The removal of kept is still pending its one-second confirmation when stop() is called at 0.2.
  fs::remove(folder / "kept");
  runTo(0.2);

  watcher->stop();
  EXPECT_EQ(inotifyWatchCount(), before);
  runTo(10);
  // The pending copies and the pending removal are all dropped by stop().
  EXPECT_TRUE(reports.empty());

  // A restart compares against the listing kept from before.
  ASSERT_TRUE(watcher->start());
  write(folder / "new", "x");
  runTo(20);
  // The restart happens at loop time 10, so new is reported at 10.5; nothing pending from before
  // the stop comes back.
  EXPECT_EQ(reports, (std::vector<Report>{{"copied", "new", 10.5}}));

  write(folder / "another", "");
  runTo(20.1);
  // Destroyed at 20.1, long before another's tenth empty reading, so no more reports follow and
  // every watch is gone.
  watcher.reset();
  EXPECT_EQ(inotifyWatchCount(), before);
  runTo(30);
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(WatcherTest, MissingFolderCannotBeWatched) {
  auto watcher = WPJDirectoryContentsWatcher::initWithDirectoryURL(base::URL::fileURLWithPath((folder / "no").string()));
  // A folder that does not exist makes start() return false.
  EXPECT_FALSE(watcher->start());
}

}  // namespace
