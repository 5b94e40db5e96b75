/*
 * Tests the main run loop on the virtual clock. It covers posting from many threads, timer order
 * and cancellation, nested runs, and runs that return when nothing is pending. It also checks that
 * the clock waits for counted background work before jumping ahead, and that running the loop off
 * the main thread throws. With nothing to run, the loop moves its clock straight to the next due
 * timer or limit.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/dispatch/run_loop.h"

using dispatch::RunLoop;

namespace {

class RunLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { loop.useVirtualClockForTesting(); }
  RunLoop& loop = RunLoop::main();
};

TEST_F(RunLoopTest, TasksPostedFromManyThreadsRunOnTheMainThreadInPostingOrder) {
  constexpr int kThreads = 4, kPerThread = 200;
  std::vector<std::vector<int>> seen(kThreads);
  bool allOnMain = true;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Four threads post 200 tasks each. Only each thread's own order is checked, because posts
    // from different threads may interleave.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        loop.post([&, t, i] {
          allOnMain = allOnMain && dispatch::isMainThread();
          seen[t].push_back(i);
        });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // All threads are joined first, so this single turn runs all 800 tasks.
  loop.runFor(0);
  EXPECT_TRUE(allOnMain);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), size_t{kPerThread});
    EXPECT_TRUE(std::is_sorted(seen[t].begin(), seen[t].end())) << "thread " << t;
  }
}

TEST_F(RunLoopTest, TimersFireInDueOrderAndAnIdleLoopJumpsToThem) {
  std::vector<std::string> order;
  double start = loop.now();
  loop.schedule(2.0, [&] { order.push_back("2s@" + std::to_string(int(loop.now() - start))); });
  loop.schedule(0.5, [&] { order.push_back("0.5s"); });
  auto cancelled = loop.schedule(1.0, [&] { order.push_back("cancelled"); });
  loop.post([&] { order.push_back("posted"); });
  // The first cancel removes the timer and returns true; a second cancel of the same handle finds
  // nothing and returns false.
  EXPECT_TRUE(loop.cancelTimer(cancelled));
  EXPECT_FALSE(loop.cancelTimer(cancelled));

  // The posted task runs first, then the 0.5 timer. The clock then jumps to 1.0 because no timer
  // is due in between.
  loop.runFor(1.0);
  EXPECT_EQ(order, (std::vector<std::string>{"posted", "0.5s"}));
  EXPECT_DOUBLE_EQ(loop.now() - start, 1.0);  // no timer in (0.5, 1]: the clock went to the deadline

  // With no limit the idle loop jumps to the 2.0 timer, so its label reads 2s@2 after int
  // truncation.
  EXPECT_TRUE(loop.runUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order.back(), "2s@2");
}

TEST_F(RunLoopTest, NestedRunStillRunsTimersAndPostedTasksInOrder) {
  std::vector<std::string> order;
  bool nestedDone = false;
  loop.post([&] {
    order.push_back("outer");
    loop.schedule(0.25, [&] { order.push_back("timer"); });
    loop.post([&] { order.push_back("posted inside"); });
    // The nested run serves the task posted before it, then the one posted inside, then the 0.25
    // timer. It returns at four entries, before the outer task adds its fifth.
    nestedDone = loop.runUntil([&] { return order.size() == 4; }, 5.0);
    order.push_back("outer resumes");
  });
  loop.post([&] { order.push_back("posted before"); });
  loop.runUntil([&] { return order.size() == 5; });
  EXPECT_TRUE(nestedDone);
  EXPECT_EQ(order, (std::vector<std::string>{"outer", "posted before", "posted inside", "timer", "outer resumes"}));
}

TEST_F(RunLoopTest, IdleLoopWithNothingPendingReturnsInsteadOfHanging) {
  // With nothing pending and no limit, runUntil returns false instead of hanging; with a 3.0 limit
  // the clock moves exactly 3.0.
  EXPECT_FALSE(loop.runUntil([] { return false; }));
  double before = loop.now();
  EXPECT_FALSE(loop.runUntil([] { return false; }, 3.0));
  EXPECT_DOUBLE_EQ(loop.now() - before, 3.0);
}

TEST_F(RunLoopTest, IdleVirtualClockWaitsForBackgroundWorkBeforeMovingTime) {
  // A worker that posts its result later in real time must be waited for, not skipped by a time jump.
  double before = loop.now();
  bool got = false;
  // Counted before the thread starts, so the idle loop waits in real time for the post instead of
  // jumping the clock; time stays unchanged.
  loop.backgroundWorkBegan();
  std::thread worker([&] {
    loop.post([&] { got = true; });
    loop.backgroundWorkEnded();
  });
  EXPECT_TRUE(loop.runUntil([&] { return got; }, 10.0));
  EXPECT_DOUBLE_EQ(loop.now(), before);
  worker.join();
}

TEST_F(RunLoopTest, RunningOffTheMainThreadIsAProgrammingError) {
  // EXPECT_ANY_THROW runs inside the thread, so the call is made off the main thread.
  std::thread([&] { EXPECT_ANY_THROW(loop.runFor(0)); }).join();
}

}  // namespace
