/*
 * Checks that the main context defers its change notifications and perform blocks to a later
 * run-loop turn. It also checks that performAndWait called from a worker thread runs its block on
 * the main thread while the worker waits. A virtual clock lets the test drive each turn itself.
 * When main-thread checks are compiled in, it expects each use of the context or its records from
 * another thread to end the process.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dispatch/run_loop.h"
#include "tests/platform/store/store_test_support.h"

using namespace store;
using namespace store_testing;

TEST(StoreMainQueue, ChangesAreAnnouncedOnALaterTurnAndPerformRunsThere) {
  dispatch::RunLoop::main().useVirtualClockForTesting();
  StoreFixture f;
  int announcements = 0;
  auto token = base::NotificationCenter::defaultCenter().addObserver(
      kObjectsDidChangeNotification, f.context.get(), [&](const base::Notification& n) {
        ++announcements;
        // The observer is bound to this context, and both inserts must arrive in one payload.
        EXPECT_EQ(std::static_pointer_cast<ContextChanges>(n.payload)->inserted.size(), 2u);
      });
  makeFile(*f.context, "a.chm", "A");
  makeFile(*f.context, "b.chm", "B");
  bool performed = false;
  f.context->perform([&] { performed = true; });
  EXPECT_EQ(announcements, 0);
  EXPECT_FALSE(performed);
  // One turn of the loop delivers the deferred announcement and runs the perform block.
  dispatch::RunLoop::main().runFor(0);
  EXPECT_EQ(announcements, 1);  // both inserts in one announcement
  EXPECT_TRUE(performed);
  base::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(StoreMainQueue, PerformAndWaitFromAnotherThreadRunsOnTheMainThread) {
  dispatch::RunLoop::main().useVirtualClockForTesting();
  StoreFixture f;
  makeFile(*f.context, "a.chm", "A");
  ASSERT_TRUE(f.context->save());
  // Only the URI string goes to the worker; the record is looked up inside the block, which runs
  // on the main thread.
  std::string uri = f.context->executeFetchRequest(FetchRequest::fetchRequestWithEntityName("CHMFile"))[0]
                        ->objectID().URIRepresentation().absoluteString();
  // done is written by the worker and read by the main loop, so it is atomic; ranOnMain and
  // filename are written inside the block, on the main thread.
  std::atomic<bool> done = false;
  bool ranOnMain = false;
  std::string filename;
  dispatch::RunLoop::main().backgroundWorkBegan();
  std::thread worker([&] {
    f.context->performAndWait([&] {
      ranOnMain = dispatch::isMainThread();
      filename = f.context->managedObjectForURIRepresentation(*base::URL::URLWithString(uri))->stringForKey("filename").value();
    });
    done = true;
    dispatch::RunLoop::main().backgroundWorkEnded();
  });
  // The main loop must keep turning so the worker's performAndWait can run there; it stops once
  // done is set.
  dispatch::RunLoop::main().runUntil([&] { return done.load(); }, 10);
  worker.join();
  EXPECT_TRUE(ranOnMain);
  EXPECT_EQ(filename, "a.chm");
  // On the main thread it runs inline.
  bool inline_ = false;
  f.context->performAndWait([&] { inline_ = true; });
  EXPECT_TRUE(inline_);
}

#if TOMELET_MAIN_THREAD_CHECKS
// The main context and its records belong to the main thread: a use from any other thread stops
// the program at once instead of racing with the main thread.
TEST(StoreMainQueueDeathTest, TheContextAndItsRecordsRefuseOtherThreads) {
  // The threadsafe death-test style is used because the test itself starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  StoreFixture f;
  auto file = makeFile(*f.context, "a.chm", "A");
  const std::vector<std::pair<const char*, std::function<void()>>> uses = {
      {"fetch", [&] { f.context->executeFetchRequest(FetchRequest::fetchRequestWithEntityName("CHMFile")); }},
      {"insert", [&] { makeFile(*f.context, "b.chm", "B"); }},
      {"save", [&] { f.context->save(); }},
      {"read a record", [&] { file->stringForKey("filename"); }},
      {"write a record", [&] { file->setValueForKey("title", "T"); }},
      {"follow a relationship", [&] { file->objectsForKey("annotations"); }},
  };
  for (const auto& [name, use] : uses) {
    SCOPED_TRACE(name);
    // Each use runs on a fresh thread and must end the process with a message containing 'off the
    // main thread'.
    EXPECT_DEATH(std::thread(use).join(), "off the main thread");
  }
}
#endif
