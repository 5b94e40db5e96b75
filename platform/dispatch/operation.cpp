/*
 * Runs cancellable units of work through queues that cap how many run at once. An added operation
 * joins its queue's waiting line. startWaitingOperations moves operations to the running list up
 * to the limit and posts each one to the target dispatch queue. There start() runs the work, and
 * operationFinished() frees the slot and starts the next operation. A cancelled waiting operation
 * is dropped and finished without running its work.
 */
#include "platform/dispatch/operation.h"

#include <algorithm>
#include <thread>

namespace dispatch {

namespace {

class BlockOperation : public Operation {
 public:
  explicit BlockOperation(Task task) : task_(std::move(task)) {}
  void main() override { task_(); }

 private:
  Task task_;
};

}  // namespace

std::shared_ptr<Operation> Operation::blockOperationWithBlock(Task task) {
  return std::make_shared<BlockOperation>(std::move(task));
}

// Repeated cancels, and cancels after finishing, do nothing. The queue is called only after
// unlocking, because startWaitingOperations locks this operation again through isCancelled() and
// finish().
void Operation::cancel() {
  std::shared_ptr<OperationQueue> queue;
  {
    base::MutexLock lock(mutex_);
    if (cancelled_ || phase_ == Phase::Finished) return;
    cancelled_ = true;
    queue = queue_.lock();
  }
  // A waiting operation leaves its queue now rather than when its turn comes.
  if (queue) queue->startWaitingOperations();
}

bool Operation::isCancelled() const {
  base::MutexLock lock(mutex_);
  return cancelled_;
}

bool Operation::isExecuting() const {
  base::MutexLock lock(mutex_);
  return phase_ == Phase::Executing;
}

bool Operation::isFinished() const {
  base::MutexLock lock(mutex_);
  return phase_ == Phase::Finished;
}

// Main-queue operations run as tasks of the main run loop. Blocking the main thread on the
// condition variable would keep them from ever running, so the loop is run until isFinished().
void Operation::waitUntilFinished() {
  bool onMainQueue;
  {
    base::MutexLock lock(mutex_);
    onMainQueue = onMainQueue_;
  }
  if (onMainQueue && isMainThread()) {
    RunLoop::main().runUntil([this] { return isFinished(); });
    return;
  }
  base::MutexLock lock(mutex_);
  while (phase_ != Phase::Finished) finished_.wait(mutex_);
}

void Operation::setCompletionBlock(Task block) {
  base::MutexLock lock(mutex_);
  completion_ = std::move(block);
}

const std::string& Operation::name() const { return name_; }

void Operation::setName(std::string name) { name_ = std::move(name); }

// Only a Ready operation starts, so a dropped-and-finished one never runs. A cancel after the flag
// is read does not stop main(), which must check isCancelled() itself.
void Operation::start() {
  bool cancelled;
  {
    base::MutexLock lock(mutex_);
    if (phase_ != Phase::Ready) return;
    phase_ = Phase::Executing;
    cancelled = cancelled_;
  }
  if (!cancelled) main();
  finish();
}

// The completion block is moved out under the lock, so it runs at most once, outside the lock,
// after waiters are woken.
void Operation::finish() {
  Task completion;
  {
    base::MutexLock lock(mutex_);
    phase_ = Phase::Finished;
    completion = std::move(completion_);
  }
  finished_.notifyAll();
  if (completion) completion();
}

OperationQueue::OperationQueue(Queue target, std::string name) : target_(std::move(target)), name_(std::move(name)) {}

std::shared_ptr<OperationQueue> OperationQueue::create(std::string name) {
  return std::make_shared<OperationQueue>(Queue::global(), std::move(name));
}

std::shared_ptr<OperationQueue> OperationQueue::mainQueue() {
  static const auto queue = [] {
    auto q = std::make_shared<OperationQueue>(Queue::main(), "main");
    base::MutexLock lock(q->mutex_);
    q->maxConcurrent_ = 1;
    return q;
  }();
  return queue;
}

const std::string& OperationQueue::name() const { return name_; }

void OperationQueue::setName(std::string name) { name_ = std::move(name); }

int OperationQueue::maxConcurrentOperationCount() const {
  base::MutexLock lock(mutex_);
  return maxConcurrent_;
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
  {
    base::MutexLock lock(mutex_);
    maxConcurrent_ = count;
  }
  startWaitingOperations();
}

// A positive maximum is used as given. Zero or -1 uses the hardware thread count, at least 2: 8
// reported threads give 8, and 0 reported gives 2.
size_t OperationQueue::limit() const {
  if (maxConcurrent_ > 0) return static_cast<size_t>(maxConcurrent_);
  return std::max(2u, std::thread::hardware_concurrency());
}

void OperationQueue::addOperation(const std::shared_ptr<Operation>& operation) {
  {
    base::MutexLock operationLock(operation->mutex_);
    operation->onMainQueue_ = target_.isMain();
    operation->queue_ = weak_from_this();
  }
  {
    base::MutexLock lock(mutex_);
    waiting_.push_back(operation);
  }
  startWaitingOperations();
}

void OperationQueue::addOperationWithBlock(Task task) { addOperation(Operation::blockOperationWithBlock(std::move(task))); }

// Both lists are copied under the lock and cancelled outside it, because each cancel() re-enters
// startWaitingOperations.
void OperationQueue::cancelAllOperations() {
  std::vector<std::shared_ptr<Operation>> running;
  {
    base::MutexLock lock(mutex_);
    running = running_;
    for (auto& op : waiting_) running.push_back(op);
  }
  for (auto& op : running) op->cancel();
}

// Under one lock, cancelled waiting operations are dropped first, then the front of the line fills
// free slots. For example, a limit of 2 with one running starts one more. Each posted task holds
// the queue strongly until operationFinished runs.
void OperationQueue::startWaitingOperations() {
  std::vector<std::shared_ptr<Operation>> dropped, started;
  {
    base::MutexLock lock(mutex_);
    std::erase_if(waiting_, [&](const std::shared_ptr<Operation>& op) {
      if (!op->isCancelled()) return false;
      dropped.push_back(op);
      return true;
    });
    while (!waiting_.empty() && running_.size() < limit()) {
      running_.push_back(waiting_.front());
      started.push_back(waiting_.front());
      waiting_.pop_front();
    }
  }
  for (auto& op : dropped) op->finish();
  if (!dropped.empty()) allFinished_.notifyAll();
  for (auto& op : started) {
    target_.async([self = shared_from_this(), op] {
      op->start();
      self->operationFinished(op);
    });
  }
}

// The slot is freed before refilling, then waiters recheck both lists.
void OperationQueue::operationFinished(const std::shared_ptr<Operation>& operation) {
  {
    base::MutexLock lock(mutex_);
    std::erase(running_, operation);
  }
  startWaitingOperations();
  allFinished_.notifyAll();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
  if (target_.isMain() && isMainThread()) {
    RunLoop::main().runUntil([this] { return operationCount() == 0; });
    return;
  }
  base::MutexLock lock(mutex_);
  while (!waiting_.empty() || !running_.empty()) allFinished_.wait(mutex_);
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
  base::MutexLock lock(mutex_);
  std::vector<std::shared_ptr<Operation>> all(running_.begin(), running_.end());
  all.insert(all.end(), waiting_.begin(), waiting_.end());
  return all;
}

size_t OperationQueue::operationCount() const {
  base::MutexLock lock(mutex_);
  return running_.size() + waiting_.size();
}

}  // namespace dispatch
