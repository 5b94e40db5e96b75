#pragma once
// Operations and operation queues: units of work that can be cancelled and waited for, run by a
// queue with a limit on how many run at once.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/mutex.h"
#include "platform/base/object.h"
#include "platform/dispatch/queue.h"

namespace dispatch {

class OperationQueue;

class Operation : public base::Object, public std::enable_shared_from_this<Operation> {
 public:
  Operation() = default;
  ~Operation() override = default;
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  // An operation whose work is `task`.
  static std::shared_ptr<Operation> blockOperationWithBlock(Task task);

  // The work; subclasses override it and look at isCancelled() as they go.
  virtual void main() {}

  // Marks the operation cancelled. One that has not started yet never runs its work; a running one
  // finishes on its own terms and sees isCancelled().
  void cancel();
  bool isCancelled() const;
  bool isExecuting() const;
  bool isFinished() const;

  // Blocks until the operation has finished (or was dropped after a cancel). On the main thread, an
  // operation of the main operation queue is waited for by running the main run loop.
  void waitUntilFinished();

  // Runs once the operation has finished, on the thread that finished it.
  void setCompletionBlock(Task block);

  const std::string& name() const;
  void setName(std::string name);

 private:
  friend class OperationQueue;  // starts, finishes and drops operations
  enum class Phase { Ready, Executing, Finished };
  // Runs the work unless cancelled, then finishes.
  void start();
  void finish();

  mutable base::Mutex mutex_;
  base::ConditionVariable finished_;
  Phase phase_ GUARDED_BY(mutex_) = Phase::Ready;
  bool cancelled_ GUARDED_BY(mutex_) = false;
  bool onMainQueue_ GUARDED_BY(mutex_) = false;
  std::weak_ptr<OperationQueue> queue_ GUARDED_BY(mutex_);
  Task completion_ GUARDED_BY(mutex_);
  std::string name_;
};

class OperationQueue : public base::Object, public std::enable_shared_from_this<OperationQueue> {
 public:
  static constexpr int kDefaultMaxConcurrentOperationCount = -1;

  // A queue whose operations run on background threads.
  static std::shared_ptr<OperationQueue> create(std::string name = {});
  // The queue whose operations run one at a time on the main run loop.
  static std::shared_ptr<OperationQueue> mainQueue();

  const std::string& name() const;
  void setName(std::string name);
  int maxConcurrentOperationCount() const;
  // At most `count` operations run at once; kDefaultMaxConcurrentOperationCount lets the system choose.
  void setMaxConcurrentOperationCount(int count);

  void addOperation(const std::shared_ptr<Operation>& operation);
  void addOperationWithBlock(Task task);
  // Cancels every operation: waiting ones are dropped at once, running ones finish and see the flag.
  void cancelAllOperations();
  // Blocks until every operation added so far has finished.
  void waitUntilAllOperationsAreFinished();
  // Operations added and not yet finished.
  std::vector<std::shared_ptr<Operation>> operations() const;
  size_t operationCount() const;

  OperationQueue(Queue target, std::string name);

 private:
  friend class Operation;  // a cancelled operation leaves the waiting line at once
  void startWaitingOperations();
  void operationFinished(const std::shared_ptr<Operation>& operation);
  size_t limit() const REQUIRES(mutex_);

  Queue target_;
  mutable base::Mutex mutex_;
  base::ConditionVariable allFinished_;
  std::string name_;
  int maxConcurrent_ GUARDED_BY(mutex_) = kDefaultMaxConcurrentOperationCount;
  std::deque<std::shared_ptr<Operation>> waiting_ GUARDED_BY(mutex_);
  std::vector<std::shared_ptr<Operation>> running_ GUARDED_BY(mutex_);
};

}  // namespace dispatch
