/*
 * Keeps an atomic ending flag and a weakly held list of queues. At the end, each live queue is
 * drained by syncing an empty task onto it.
 */
#include "platform/dispatch/program_end.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/base/mutex.h"

namespace dispatch {

namespace {

std::atomic<bool> ending{false};

struct Waited {
  base::Mutex mutex;
  std::vector<std::weak_ptr<Queue::Impl>> queues GUARDED_BY(mutex);
};

Waited& waited() {
  static Waited* shared = new Waited;  // never destroyed: it is read while the process ends
  return *shared;
}

}  // namespace

bool programIsEnding() { return ending.load(); }

void beginProgramEnd() {
  checkMainThread("the program's end");
  ending = true;
}

void waitForQueueAtProgramEnd(const Queue& queue) {
  Waited& w = waited();
  base::MutexLock lock(w.mutex);
  // Gone queues are pruned on each registration, so the list does not grow.
  std::erase_if(w.queues, [](const std::weak_ptr<Queue::Impl>& q) { return q.expired(); });
  w.queues.push_back(queue.impl_);
}

void finishProgramEnd() {
  beginProgramEnd();
  // The list is copied and the queues waited for after unlocking, so queued work may still
  // register queues. On a serial queue, the empty task runs after everything queued earlier.
  std::vector<std::weak_ptr<Queue::Impl>> queues;
  {
    Waited& w = waited();
    base::MutexLock lock(w.mutex);
    queues = w.queues;
  }
  for (const auto& weak : queues)
    if (auto impl = weak.lock()) Queue(impl).sync([] {});
}

}  // namespace dispatch
