#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/operation.h"

using dispatch::Operation;
using dispatch::OperationQueue;
using dispatch::RunLoop;

namespace {

class OperationTest : public ::testing::Test {
 protected:
  void SetUp() override { RunLoop::main().useVirtualClockForTesting(); }
};

// An operation that holds its queue's slot until the test lets it go, and records whether it saw the
// cancel flag by then.
class GatedOperation : public Operation {
 public:
  void main() override {
    started.set_value();
    release.get_future().wait();
    sawCancel = isCancelled();
  }
  std::promise<void> started, release;
  std::atomic<bool> sawCancel{false};
};

TEST_F(OperationTest, CancelledWaitingOperationNeverRunsAndRunningOneSeesTheFlag) {
  auto queue = OperationQueue::create("test.ops");
  queue->setMaxConcurrentOperationCount(1);
  auto running = std::make_shared<GatedOperation>();
  std::atomic<bool> waitingRan{false};
  auto waiting = Operation::blockOperationWithBlock([&] { waitingRan = true; });
  std::atomic<bool> completionRan{false};
  waiting->setCompletionBlock([&] { completionRan = true; });
  queue->addOperation(running);
  queue->addOperation(waiting);
  running->started.get_future().wait();

  waiting->cancel();
  EXPECT_TRUE(waiting->isFinished());  // dropped at once, not at its turn
  EXPECT_TRUE(completionRan);
  running->cancel();
  EXPECT_TRUE(running->isExecuting());
  running->release.set_value();
  running->waitUntilFinished();
  queue->waitUntilAllOperationsAreFinished();

  EXPECT_TRUE(running->sawCancel);
  EXPECT_FALSE(waitingRan);
  EXPECT_EQ(queue->operationCount(), 0u);
}

TEST_F(OperationTest, CancelAllDropsWaitingWorkWhileTheRunningOneFinishes) {
  auto queue = OperationQueue::create("CHMSearchQueue");
  queue->setMaxConcurrentOperationCount(1);
  auto running = std::make_shared<GatedOperation>();
  std::atomic<int> laterRan{0};
  queue->addOperation(running);
  for (int i = 0; i < 5; ++i) queue->addOperationWithBlock([&] { ++laterRan; });
  running->started.get_future().wait();
  queue->cancelAllOperations();
  EXPECT_EQ(queue->operationCount(), 1u);
  running->release.set_value();
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(running->sawCancel);
  EXPECT_EQ(laterRan, 0);

  // The queue keeps working for operations added afterwards.
  queue->addOperationWithBlock([&] { ++laterRan; });
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(laterRan, 1);
}

TEST_F(OperationTest, MaxConcurrencyIsReachedAndRespected) {
  auto queue = OperationQueue::create();
  queue->setMaxConcurrentOperationCount(2);
  std::atomic<int> inside{0}, most{0};
  // Each operation holds its slot until two have run side by side (or a deadline long enough for a
  // loaded machine has passed), so a queue that ran them one at a time shows as a peak of 1.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int i = 0; i < 40; ++i) {
    queue->addOperationWithBlock([&] {
      int now = ++inside;
      int seen = most;
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      while (most < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      for (int k = 0; k < 50; ++k) std::this_thread::yield();
      --inside;
    });
  }
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(most, 2);
}

TEST_F(OperationTest, MainOperationQueueRunsOnTheMainRunLoopAndCanBeWaitedForThere) {
  auto main = OperationQueue::mainQueue();
  std::vector<int> order;
  main->addOperationWithBlock([&] {
    EXPECT_TRUE(dispatch::isMainThread());
    order.push_back(1);
    // A completion added from inside runs on a later turn, never inside the call.
    main->addOperationWithBlock([&] { order.push_back(3); });
    order.push_back(2);
  });
  auto last = Operation::blockOperationWithBlock([&] { order.push_back(4); });
  main->addOperation(last);
  last->waitUntilFinished();  // on the main thread: runs the loop instead of deadlocking
  main->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 3}));
}

TEST_F(OperationTest, BackgroundCallerWaitsForAMainQueueOperation) {
  bool ranOnMain = false;
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    auto op = Operation::blockOperationWithBlock([&] { ranOnMain = dispatch::isMainThread(); });
    OperationQueue::mainQueue()->addOperation(op);
    op->waitUntilFinished();
    dispatch::Queue::main().async([&] { workerDone = true; });
  });
  RunLoop::main().backgroundWorkBegan();  // the worker thread is not a pool thread: count it by hand
  RunLoop::main().runUntil([&] { return workerDone.load(); }, 10);
  RunLoop::main().backgroundWorkEnded();
  worker.join();
  EXPECT_TRUE(ranOnMain);
}

}  // namespace
