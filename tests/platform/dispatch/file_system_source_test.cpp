/*
 * Tests a watch on a path that delivers a bitmask of event kinds to a handler on a queue. The
 * fixture puts the main run loop on the virtual clock, so each loop.runFor(0) delivers whatever is
 * pending and returns without waiting real time. The cases cover merging of events, two sources on
 * one file sharing a watch but keeping their own masks, creation on a missing path, and holding
 * events while suspended. One smoke test uses a real serial queue and waits in real time instead.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "platform/dispatch/file_system_source.h"
#include "tests/support/temp_home.h"

using dispatch::FileSystemSource;
using dispatch::Queue;
using dispatch::RunLoop;
namespace fs = std::filesystem;

namespace {

class FileSystemSourceTest : public ::testing::Test {
 protected:
  // With the virtual clock, runFor(0) drains pending deliveries and returns at once, so each check
  // sees a settled state.
  void SetUp() override { loop.useVirtualClockForTesting(); }
  RunLoop& loop = RunLoop::main();
  testing_support::TempDir dir;
};

// The temporary stream is closed at the end of the statement, so the write is complete before the
// test's next step.
void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

TEST_F(FileSystemSourceTest, FolderEventsAreMergedUntilTheHandlerRuns) {
  auto source = FileSystemSource::create(dir.path(), FileSystemSource::Write, Queue::main());
  ASSERT_TRUE(source);
  std::vector<std::uint32_t> calls;
  // Each call appends its mask, so the vector shows both how many deliveries there were and what
  // each carried.
  source->setEventHandler([&](std::uint32_t events) { calls.push_back(events); });
  // Sources start suspended (see SuspendedSourceHoldsEventsUntilResumed), so resume is needed
  // before anything is delivered.
  source->resume();

  writeFile(dir.path() / "a", "1");
  fs::rename(dir.path() / "a", dir.path() / "b");
  fs::remove(dir.path() / "b");
  loop.runFor(0);
  // Creating, renaming and removing the file, with no loop turn in between, arrive as a single
  // call carrying Write.
  EXPECT_EQ(calls, (std::vector<std::uint32_t>{FileSystemSource::Write}));

  // Moving an item in from elsewhere counts too.
  testing_support::TempDir other;
  writeFile(other.path() / "c", "1");
  // A rename from another directory is the only change here, and it must produce a second call.
  fs::rename(other.path() / "c", dir.path() / "c");
  loop.runFor(0);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(FileSystemSourceTest, SourcesOnOneFileShareTheWatchAndKeepTheirOwnEvents) {
  fs::path file = dir.path() / "f";
  writeFile(file, "x");
  auto attributes = FileSystemSource::create(file, FileSystemSource::Attrib, Queue::main());
  // Both sources watch the same file but ask for different kinds: Attrib for one, Modify and
  // CloseWrite for the other.
  auto writes = FileSystemSource::create(file, FileSystemSource::Modify | FileSystemSource::CloseWrite, Queue::main());
  ASSERT_TRUE(attributes && writes);
  std::uint32_t seenByAttributes = 0, seenByWrites = 0;
  // The handlers OR their masks, so the checks see every kind each source received across all its
  // calls.
  attributes->setEventHandler([&](std::uint32_t e) { seenByAttributes |= e; });
  writes->setEventHandler([&](std::uint32_t e) { seenByWrites |= e; });
  attributes->resume();
  writes->resume();

  // A permission change is an attribute change only, so only the Attrib source should hear of it.
  fs::permissions(file, fs::perms::owner_all);
  loop.runFor(0);
  EXPECT_EQ(seenByAttributes, FileSystemSource::Attrib);
  EXPECT_EQ(seenByWrites, 0u);

  // Cancelling one leaves the other watching.
  bool cancelHandlerRan = false;
  attributes->setCancelHandler([&] { cancelHandlerRan = true; });
  attributes->cancel();
  seenByAttributes = 0;
  // Rewriting the file yields Modify and CloseWrite, which must reach only the remaining source.
  writeFile(file, "more");
  loop.runFor(0);
  EXPECT_TRUE(cancelHandlerRan);
  EXPECT_EQ(seenByAttributes, 0u);
  EXPECT_EQ(seenByWrites, FileSystemSource::Modify | FileSystemSource::CloseWrite);
}

TEST_F(FileSystemSourceTest, ManySourcesFitInOneInstance) {
  // One inotify instance per source would fail long before this (128 instances per user by default).
  std::vector<std::shared_ptr<FileSystemSource>> sources;
  for (int i = 0; i < 300; ++i) {
    fs::path file = dir.path() / std::to_string(i);
    writeFile(file, "x");
    sources.push_back(FileSystemSource::create(file, FileSystemSource::Attrib, Queue::main()));
    // Streaming the index names the first source whose creation failed.
    ASSERT_TRUE(sources.back()) << i;
  }
}

TEST_F(FileSystemSourceTest, MissingPathGivesNoSource) {
  // create returns an empty pointer for a path that does not exist.
  EXPECT_FALSE(FileSystemSource::create(dir.path() / "missing", FileSystemSource::Write, Queue::main()));
}

TEST_F(FileSystemSourceTest, SuspendedSourceHoldsEventsUntilResumed) {
  auto source = FileSystemSource::create(dir.path(), FileSystemSource::Write, Queue::main());
  int calls = 0;
  source->setEventHandler([&](std::uint32_t) { ++calls; });
  writeFile(dir.path() / "a", "1");
  loop.runFor(0);
  // Without resume nothing is delivered; the event is held and arrives as one call after resume.
  EXPECT_EQ(calls, 0);
  source->resume();
  loop.runFor(0);
  EXPECT_EQ(calls, 1);
}

// The one test that waits for real time: the kernel's events reach a background queue through the
// reader thread, with nobody draining them by hand.
TEST(FileSystemSourceSmoke, RealDeliveryThroughTheReaderThread) {
  testing_support::TempDir dir;
  auto source = FileSystemSource::create(dir.path(), FileSystemSource::Write, Queue::serial("test.fs"));
  ASSERT_TRUE(source);
  std::promise<void> delivered;
  std::once_flag once;
  // The write can raise more than one event, and calling set_value on a promise twice throws
  // std::future_error, so only the first call fulfils it.
  source->setEventHandler([&](std::uint32_t) { std::call_once(once, [&] { delivered.set_value(); }); });
  source->resume();
  writeFile(dir.path() / "a", "1");
  EXPECT_EQ(delivered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // Cancels while the promise and flag that the handler captures by reference are still alive.
  source->cancel();
}

}  // namespace
