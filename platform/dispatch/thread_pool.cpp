#include "platform/dispatch/thread_pool.h"

#include <array>
#include <chrono>
#include <deque>
#include <thread>

#include "platform/base/mutex.h"

namespace dispatch::internal {

namespace {

class Pool {
 public:
  void submit(Queue::Priority priority, Task task) {
    // Counted as in flight from now until the task has returned, so an idle virtual clock waits for it.
    RunLoop::main().backgroundWorkBegan();
    base::MutexLock lock(mutex_);
    queues_[static_cast<size_t>(priority)].push_back(std::move(task));
    ++queued_;
    if (idle_ >= queued_) {
      wake_.notifyOne();
    } else {
      ++threads_;
      std::thread([this] { work(); }).detach();
    }
  }

 private:
  void work() {
    base::MutexLock lock(mutex_);
    for (;;) {
      ++idle_;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (queued_ == 0 && wake_.waitUntil(mutex_, deadline)) {
      }
      --idle_;
      if (queued_ == 0) {
        --threads_;
        return;
      }
      Task task = take();
      lock.unlock();
      task();
      task = nullptr;  // captures go before the work counts as ended
      RunLoop::main().backgroundWorkEnded();
      lock.lock();
    }
  }

  Task take() REQUIRES(mutex_) {
    for (auto& queue : queues_) {
      if (!queue.empty()) {
        Task task = std::move(queue.front());
        queue.pop_front();
        --queued_;
        return task;
      }
    }
    return nullptr;
  }

  base::Mutex mutex_;
  base::ConditionVariable wake_;
  std::array<std::deque<Task>, 4> queues_ GUARDED_BY(mutex_);
  size_t queued_ GUARDED_BY(mutex_) = 0;
  size_t idle_ GUARDED_BY(mutex_) = 0;
  size_t threads_ GUARDED_BY(mutex_) = 0;
};

Pool& pool() {
  static Pool* shared = new Pool;  // never destroyed: its threads are detached
  return *shared;
}

}  // namespace

void submitToPool(Queue::Priority priority, Task task) { pool().submit(priority, std::move(task)); }

}  // namespace dispatch::internal
