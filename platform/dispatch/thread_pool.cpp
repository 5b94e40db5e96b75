#include "platform/dispatch/thread_pool.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>

namespace dispatch::internal {

namespace {

class Pool {
 public:
  void submit(Queue::Priority priority, Task task) {
    // Counted as in flight from now until the task has returned, so an idle virtual clock waits for it.
    RunLoop::main().backgroundWorkBegan();
    std::lock_guard lock(mutex_);
    queues_[static_cast<size_t>(priority)].push_back(std::move(task));
    ++queued_;
    if (idle_ >= queued_) {
      wake_.notify_one();
    } else {
      ++threads_;
      std::thread([this] { work(); }).detach();
    }
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      bool woke = wake_.wait_for(lock, std::chrono::seconds(10), [&] { return queued_ > 0; });
      --idle_;
      if (!woke) {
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

  Task take() {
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

  std::mutex mutex_;
  std::condition_variable wake_;
  std::array<std::deque<Task>, 4> queues_;
  size_t queued_ = 0;
  size_t idle_ = 0;
  size_t threads_ = 0;
};

Pool& pool() {
  static Pool* shared = new Pool;  // never destroyed: its threads are detached
  return *shared;
}

}  // namespace

void submitToPool(Queue::Priority priority, Task task) { pool().submit(priority, std::move(task)); }

}  // namespace dispatch::internal
