#pragma once
// Dispatch queues: the main queue (the main run loop), serial queues with a label, and the global
// concurrent queues by priority. Background work runs on a shared pool of threads.
#include <memory>
#include <mutex>
#include <string>

#include "platform/dispatch/run_loop.h"

namespace dispatch {

// A handle on delayed work; cancelling before it runs keeps it from running.
class Cancellable {
 public:
  Cancellable() = default;
  void cancel() const;
  bool isCancelled() const;
  explicit operator bool() const { return state_ != nullptr; }

 private:
  friend class Queue;
  struct State;
  explicit Cancellable(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

class Queue {
 public:
  enum class Priority { High, Default, Low, Background };

  static Queue main();
  static Queue global(Priority priority = Priority::Default);
  // A new serial queue: its tasks run one at a time, in order, on background threads.
  static Queue serial(std::string label, Priority priority = Priority::Default);

  // Any thread, returns at once.
  void async(Task task) const;
  // Runs `task` on the queue and waits for it. On the queue it targets already (the main queue from
  // the main thread, a serial queue from its own task) it runs the task directly instead of deadlocking.
  void sync(Task task) const;
  // Runs `task` on the queue after `delaySeconds` on the main run loop's clock.
  Cancellable after(double delaySeconds, Task task) const;

  const std::string& label() const;
  bool isMain() const;
  // True while the calling thread runs a task of this queue (always true for main on the main thread).
  bool isCurrent() const;

  friend bool operator==(const Queue& a, const Queue& b) { return a.impl_ == b.impl_; }

  struct Impl;

 private:
  friend void waitForQueueAtProgramEnd(const Queue& queue);
  friend void finishProgramEnd();
  explicit Queue(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;
};

// Runs `task` exactly once per flag across all threads; later callers wait until it has run.
using OnceFlag = std::once_flag;
inline void once(OnceFlag& flag, const Task& task) { std::call_once(flag, task); }

}  // namespace dispatch
