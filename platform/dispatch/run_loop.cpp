/*
 * Runs the main thread's loop over tasks posted from any thread, timers ordered by due time then
 * creation, and GLib's default context. runUntil repeats turns until a condition holds or a
 * deadline passes; on the real clock it sleeps in GLib between turns. On the test virtual clock,
 * an idle loop moves time forward to the next timer or deadline instead of sleeping. Before that,
 * it waits for counted background work to end and lets the file-event probe deliver queued kernel
 * events.
 */
#include "platform/dispatch/run_loop.h"

#include <glib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <unordered_map>

#include "platform/base/error.h"
#include "platform/base/mutex.h"
#include "platform/dispatch/internal.h"

namespace dispatch {

namespace {
std::atomic<internal::EventProbe> pendingEventProbe{nullptr};
}

void internal::setPendingEventProbe(EventProbe probe) { pendingEventProbe = probe; }

bool isMainThread() {
  // On Linux, the main thread's thread id equals the process id. The answer is computed once per
  // thread.
  thread_local const bool main = ::syscall(SYS_gettid) == ::getpid();  // asked on every use of main-only state
  return main;
}

void checkMainThread(const char* what) {
#if TOMELET_MAIN_THREAD_CHECKS
  if (!isMainThread()) {
    std::fprintf(stderr, "main-thread-only state used off the main thread: %s\n", what);
    std::abort();
  }
#else
  (void)what;
#endif
}

struct RunLoop::State {
  mutable base::Mutex mutex;
  base::ConditionVariable wake;
  std::deque<Task> posted GUARDED_BY(mutex);
  std::map<std::pair<double, TimerId>, Task> timers GUARDED_BY(mutex);  // by due time, then creation order
  std::unordered_map<TimerId, double> timerDue GUARDED_BY(mutex);
  TimerId nextTimer GUARDED_BY(mutex) = 1;
  bool virtualClock GUARDED_BY(mutex) = false;
  double virtualNow GUARDED_BY(mutex) = 0;
  int background GUARDED_BY(mutex) = 0;
  const std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();

  double nowLocked() const REQUIRES(mutex) {
    if (virtualClock) return virtualNow;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch).count();
  }
};

namespace {

void wakeGLib() { g_main_context_wakeup(g_main_context_default()); }

void requireMainThread() {
  if (!isMainThread())
    throw base::Exception("NSInternalInconsistencyException", "the main run loop runs only on the main thread");
}

// Waits on GLib's default context for at most `seconds`; a post or timer from another thread wakes it.
void waitOnGLib(double seconds) {
  GMainContext* context = g_main_context_default();
  // Whole milliseconds between 0 and 60000, rounded up: 0.0004 s becomes 1 ms, negative becomes 0,
  // and 90 s becomes 60000. The timeout bounds the blocking iteration and is destroyed afterwards
  // in case something else woke the context first.
  guint ms = static_cast<guint>(std::min(std::ceil(std::max(seconds, 0.0) * 1000.0), 60000.0));
  GSource* timeout = g_timeout_source_new(ms);
  g_source_set_callback(timeout, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
  g_source_attach(timeout, context);
  g_main_context_iteration(context, TRUE);
  g_source_destroy(timeout);
  g_source_unref(timeout);
}

}  // namespace

RunLoop::RunLoop() : state_(new State) {}

RunLoop& RunLoop::main() {
  static RunLoop* loop = new RunLoop;  // never destroyed: background threads may post while the process exits
  return *loop;
}

double RunLoop::now() const {
  base::MutexLock lock(state_->mutex);
  return state_->nowLocked();
}

void RunLoop::post(Task task) {
  {
    base::MutexLock lock(state_->mutex);
    state_->posted.push_back(std::move(task));
  }
  state_->wake.notifyAll();
  wakeGLib();
}

RunLoop::TimerId RunLoop::schedule(double delaySeconds, Task task) {
  TimerId id;
  {
    base::MutexLock lock(state_->mutex);
    id = state_->nextTimer++;
    double due = state_->nowLocked() + std::max(delaySeconds, 0.0);
    state_->timers.emplace(std::make_pair(due, id), std::move(task));
    state_->timerDue.emplace(id, due);
  }
  state_->wake.notifyAll();
  wakeGLib();
  return id;
}

bool RunLoop::cancelTimer(TimerId id) {
  Task dropped;  // destroyed outside the lock: its captures may post or cancel in turn
  base::MutexLock lock(state_->mutex);
  // Fired or cancelled timers are absent from timerDue, so this answers false for them.
  auto it = state_->timerDue.find(id);
  if (it == state_->timerDue.end()) return false;
  auto timer = state_->timers.find({it->second, id});
  dropped = std::move(timer->second);
  state_->timers.erase(timer);
  state_->timerDue.erase(it);
  return true;
}

namespace {

enum class Wait { Continue, Idle };

}  // namespace

bool RunLoop::runUntil(double deadline) {
  return runUntil([] { return false; }, deadline - now());
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
  requireMainThread();
  State& s = *state_;
  const double deadline = now() + timeoutSeconds;

  // One turn: the tasks posted before it began, the timers due when it began, one GLib iteration.
  // Tasks are taken one at a time, so a nested run continues the same queue in the same order.
  auto turn = [&]() -> bool {
    bool worked = false;
    // On the virtual clock, file events the kernel has queued by now are part of this turn.
    if (auto probe = pendingEventProbe.load(); probe && usesVirtualClock()) probe();
    size_t count;
    {
      base::MutexLock lock(s.mutex);
      // The count is read once, so tasks posted during this turn wait for the next one, and a
      // self-reposting task cannot starve timers and GLib.
      count = s.posted.size();
    }
    for (size_t i = 0; i < count; ++i) {
      Task task;
      {
        base::MutexLock lock(s.mutex);
        if (s.posted.empty()) break;
        task = std::move(s.posted.front());
        s.posted.pop_front();
      }
      task();
      worked = true;
    }
    // Timers are compared against one time read here. Each timer leaves both maps before it runs,
    // so cancelling it from inside answers false.
    const double turnTime = now();
    for (;;) {
      Task task;
      {
        base::MutexLock lock(s.mutex);
        if (s.timers.empty() || s.timers.begin()->first.first > turnTime) break;
        auto first = s.timers.begin();
        task = std::move(first->second);
        s.timerDue.erase(first->first.second);
        s.timers.erase(first);
      }
      task();
      worked = true;
    }
    bool glibWorked = g_main_context_iteration(g_main_context_default(), FALSE);
    // On the virtual clock GLib's own sources do not hold time still.
    return worked || (glibWorked && !usesVirtualClock());
  };

  auto wait = [&]() -> Wait {
    base::MutexLock lock(s.mutex);
    if (!s.posted.empty()) return Wait::Continue;
    double nextTimer = s.timers.empty() ? kForever : s.timers.begin()->first.first;
    // Sleeps until the earlier of the next timer and the deadline; wakeGLib from a post or
    // schedule ends the sleep early.
    if (!s.virtualClock) {
      double remaining = std::min(nextTimer, deadline) - s.nowLocked();
      lock.unlock();
      if (remaining > 0) waitOnGLib(remaining);
      return Wait::Continue;
    }
    // Time stands still while background work is counted; the loop waits for a post or for the
    // count to reach zero.
    if (s.background > 0) {
      while (s.posted.empty() && s.background != 0) s.wake.wait(s.mutex);
      return Wait::Continue;
    }
    // Queued file events come before time moves. The lists are reread afterwards because the probe
    // ran unlocked.
    if (auto probe = pendingEventProbe.load()) {
      lock.unlock();
      if (probe()) return Wait::Continue;
      lock.lock();
      if (!s.posted.empty() || s.background > 0) return Wait::Continue;
      nextTimer = s.timers.empty() ? kForever : s.timers.begin()->first.first;
    }
    // Virtual time 5, next timer 7 and deadline 10 give 7, and the next turn fires that timer. An
    // infinite target means idle.
    double target = std::min(nextTimer, deadline);
    if (std::isinf(target)) return Wait::Idle;
    s.virtualNow = std::max(s.virtualNow, target);
    return Wait::Continue;
  };

  for (;;) {
    bool worked = turn();
    if (done()) return true;
    if (now() >= deadline) return false;
    // Only a turn that did nothing waits.
    if (!worked && wait() == Wait::Idle) return done();
  }
}

void RunLoop::runFor(double seconds) { runUntil(now() + seconds); }

void RunLoop::useVirtualClockForTesting() {
  requireMainThread();
  // Pending work moves into locals declared before the lock, so it is destroyed after the lock is
  // released.
  std::deque<Task> droppedTasks;
  std::map<std::pair<double, TimerId>, Task> droppedTimers;
  base::MutexLock lock(state_->mutex);
  state_->virtualClock = true;
  droppedTasks.swap(state_->posted);
  droppedTimers.swap(state_->timers);
  state_->timerDue.clear();
}

bool RunLoop::usesVirtualClock() const {
  base::MutexLock lock(state_->mutex);
  return state_->virtualClock;
}

void RunLoop::advance(double seconds) { runFor(seconds); }

void RunLoop::backgroundWorkBegan() {
  base::MutexLock lock(state_->mutex);
  ++state_->background;
}

// Notifies so a virtual-clock wait blocked on a nonzero count rechecks. The increment needs no
// notify.
void RunLoop::backgroundWorkEnded() {
  {
    base::MutexLock lock(state_->mutex);
    --state_->background;
  }
  state_->wake.notifyAll();
}

}  // namespace dispatch
