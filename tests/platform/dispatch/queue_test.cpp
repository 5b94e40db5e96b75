/*
 * Tests Queue: a serial queue runs tasks one at a time, in order, off the main thread. The global
 * queue's results come back through the main queue. sync on the current queue runs inline. after
 * timers follow the run loop clock and can be cancelled, and once runs a block a single time. The
 * fixture's virtual clock lets runFor and runUntil move time forward without waiting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/queue.h"

using dispatch::Queue;
using dispatch::RunLoop;

namespace {

class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override { loop.useVirtualClockForTesting(); }
  RunLoop& loop = RunLoop::main();
};

TEST_F(QueueTest, SerialQueueRunsOneTaskAtATimeInOrderOffTheMainThread) {
  Queue queue = Queue::serial("test.serial");
  std::vector<int> order;
  std::atomic<int> inside{0};
  bool overlapped = false, onMain = false;
  for (int i = 0; i < 100; ++i) {
    queue.async([&, i] {
      // fetch_add returns the previous count, so a nonzero value means another task was still
      // running.
      overlapped = overlapped || inside.fetch_add(1) != 0;
      onMain = onMain || dispatch::isMainThread();
      EXPECT_TRUE(queue.isCurrent());
      order.push_back(i);
      inside.fetch_sub(1);
    });
  }
  // On a serial queue an empty sync acts as a barrier: it returns only after all 100 earlier tasks
  // have run.
  queue.sync([] {});  // everything queued before has run
  ASSERT_EQ(order.size(), 100u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_FALSE(overlapped);
  EXPECT_FALSE(onMain);
  EXPECT_FALSE(queue.isCurrent());
}

TEST_F(QueueTest, ResultsComeBackOnTheMainQueue) {
  std::vector<int> results;
  for (int i = 0; i < 8; ++i) {
    // Global tasks may finish in any order, so the results are sorted before the check, and they
    // only land when the main loop runs.
    Queue::global().async([&, i] { Queue::main().async([&, i] { results.push_back(i); }); });
  }
  EXPECT_TRUE(loop.runUntil([&] { return results.size() == 8; }));
  std::sort(results.begin(), results.end());
  EXPECT_EQ(results, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(QueueTest, SyncOnTheQueueItIsAlreadyOnRunsDirectly) {
  Queue queue = Queue::serial("test.reentrant");
  int steps = 0;
  queue.sync([&] {
    ++steps;
    // A nested sync on the same serial queue must run directly; waiting for itself would never
    // finish.
    queue.sync([&] { ++steps; });
  });
  Queue::main().sync([&] { ++steps; });
  EXPECT_EQ(steps, 3);
}

TEST_F(QueueTest, AfterRunsOnTheLoopClockAndCanBeCancelled) {
  std::vector<std::string> fired;
  std::mutex mutex;
  Queue background = Queue::serial("test.after");
  double start = loop.now();
  // The label uses std::to_string's six decimals, so firing at exactly 1.0 on the virtual clock
  // reads 1.000000.
  auto keep = Queue::main().after(1.0, [&] { fired.push_back("main@" + std::to_string(loop.now() - start)); });
  auto dropped = Queue::main().after(0.5, [&] { fired.push_back("dropped"); });
  auto droppedBackground = background.after(0.5, [&] {
    std::lock_guard lock(mutex);
    fired.push_back("dropped background");
  });
  // The background tasks run on another thread, so each push to the shared vector is taken under
  // the mutex.
  background.after(0.75, [&] {
    std::lock_guard lock(mutex);
    fired.push_back("background");
  });
  dropped.cancel();
  droppedBackground.cancel();
  EXPECT_TRUE(dropped.isCancelled());
  EXPECT_FALSE(keep.isCancelled());
  loop.runFor(2.0);
  // Barrier so the 0.75 background task has surely finished before fired is read.
  background.sync([] {});
  std::lock_guard lock(mutex);
  EXPECT_EQ(fired, (std::vector<std::string>{"background", "main@1.000000"}));
}

TEST_F(QueueTest, OnceRunsExactlyOnceAcrossThreads) {
  dispatch::OnceFlag flag;
  std::atomic<int> runs{0};
  std::vector<std::thread> threads;
  // Eight threads race for one flag, and the counter must end at 1.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { dispatch::once(flag, [&] { ++runs; }); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(runs, 1);
}

}  // namespace
