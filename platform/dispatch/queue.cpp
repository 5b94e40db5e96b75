/*
 * Implements dispatch queues over one Impl shared by every handle on the same queue. Main-queue
 * tasks go to the main run loop, and global-queue tasks go straight to the thread pool. A serial
 * queue keeps its own line and has at most one drain task in the pool, which runs the line in
 * order. A thread-local pointer records the queue whose task the thread is running, for
 * isCurrent() and sync(). Delayed work is a main run loop timer, whose Cancellable shares a cancel
 * flag and the timer id.
 */
#include "platform/dispatch/queue.h"

#include <atomic>
#include <deque>
#include <future>

#include "platform/base/mutex.h"
#include "platform/dispatch/thread_pool.h"

namespace dispatch {

struct Queue::Impl {
  enum class Kind { Main, Serial, Global };
  Kind kind;
  std::string label;
  Priority priority;

  base::Mutex mutex;
  std::deque<Task> waiting GUARDED_BY(mutex);  // serial queues only
  bool draining GUARDED_BY(mutex) = false;
};

namespace {

thread_local const Queue::Impl* currentQueue = nullptr;

// Marks the calling thread as running a task of `queue` for the scope.
class RunningOn {
 public:
  // Restores the outer queue on exit, so a sync onto another queue from inside a task leaves the
  // outer one current again.
  explicit RunningOn(const Queue::Impl* queue) : previous_(currentQueue) { currentQueue = queue; }
  ~RunningOn() { currentQueue = previous_; }

 private:
  const Queue::Impl* previous_;
};

std::shared_ptr<Queue::Impl> makeImpl(Queue::Impl::Kind kind, std::string label, Queue::Priority priority) {
  auto impl = std::make_shared<Queue::Impl>();
  impl->kind = kind;
  impl->label = std::move(label);
  impl->priority = priority;
  return impl;
}

// Runs the serial queue's tasks one after another until it is empty.
void drain(const std::shared_ptr<Queue::Impl>& queue) {
  RunningOn running(queue.get());
  for (;;) {
    Task task;
    {
      base::MutexLock lock(queue->mutex);
      // Draining is cleared under the lock async pushes under, so a task added afterwards sees
      // false and submits a new drain.
      if (queue->waiting.empty()) {
        queue->draining = false;
        return;
      }
      task = std::move(queue->waiting.front());
      queue->waiting.pop_front();
    }
    // The task runs outside the lock, so it may add to its own queue.
    task();
  }
}

}  // namespace

struct Cancellable::State {
  std::atomic<bool> cancelled{false};
  std::atomic<RunLoop::TimerId> timer{0};
};

void Cancellable::cancel() const {
  if (!state_) return;
  state_->cancelled = true;
  // exchange(0) cancels the timer at most once. Once it has fired, the id is already 0, and only
  // the flag stops the task.
  if (auto timer = state_->timer.exchange(0)) RunLoop::main().cancelTimer(timer);
}

bool Cancellable::isCancelled() const { return state_ && state_->cancelled; }

Queue Queue::main() {
  static const auto impl = makeImpl(Impl::Kind::Main, "main", Priority::High);
  return Queue(impl);
}

Queue Queue::global(Priority priority) {
  static const std::shared_ptr<Impl> queues[] = {
      makeImpl(Impl::Kind::Global, "global.high", Priority::High),
      makeImpl(Impl::Kind::Global, "global.default", Priority::Default),
      makeImpl(Impl::Kind::Global, "global.low", Priority::Low),
      makeImpl(Impl::Kind::Global, "global.background", Priority::Background),
  };
  // Indexed by the Priority enum's order, with High at 0 through Background at 3.
  return Queue(queues[static_cast<size_t>(priority)]);
}

Queue Queue::serial(std::string label, Priority priority) {
  return Queue(makeImpl(Impl::Kind::Serial, std::move(label), priority));
}

void Queue::async(Task task) const {
  switch (impl_->kind) {
    case Impl::Kind::Main:
      RunLoop::main().post(std::move(task));
      return;
    case Impl::Kind::Global:
      internal::submitToPool(impl_->priority, [impl = impl_, task = std::move(task)] {
        RunningOn running(impl.get());
        task();
      });
      return;
    case Impl::Kind::Serial: {
      base::MutexLock lock(impl_->mutex);
      impl_->waiting.push_back(std::move(task));
      if (impl_->draining) return;
      impl_->draining = true;
      internal::submitToPool(impl_->priority, [impl = impl_] { drain(impl); });
      return;
    }
  }
}

void Queue::sync(Task task) const {
  // Otherwise the caller posts the task and waits. Capturing the task and promise by reference
  // holds up because the caller returns only after set_value.
  if (isCurrent() || impl_->kind == Impl::Kind::Global) {
    RunningOn running(impl_.get());
    task();
    return;
  }
  std::promise<void> finished;
  async([&] {
    task();
    finished.set_value();
  });
  finished.get_future().wait();
}

Cancellable Queue::after(double delaySeconds, Task task) const {
  auto state = std::make_shared<Cancellable::State>();
  Cancellable handle(state);
  auto fire = [queue = *this, state, task = std::move(task)]() mutable {
    state->timer = 0;
    if (state->cancelled) return;
    if (queue.isMain()) {
      task();
      return;
    }
    // Cancelling while the task waits on its queue still keeps it from running.
    queue.async([state, task = std::move(task)] {
      if (!state->cancelled) task();
    });
  };
  state->timer = RunLoop::main().schedule(delaySeconds, std::move(fire));
  return handle;
}

const std::string& Queue::label() const { return impl_->label; }

bool Queue::isMain() const { return impl_->kind == Impl::Kind::Main; }

bool Queue::isCurrent() const {
  if (isMain()) return isMainThread();
  return currentQueue == impl_.get();
}

}  // namespace dispatch
