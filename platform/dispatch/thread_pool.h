#pragma once
// The threads behind the background queues. Not for use outside the dispatch module.
#include "platform/dispatch/queue.h"

namespace dispatch::internal {

// Runs `task` on a pool thread, higher priorities first. The pool grows while every thread is busy
// (a task may block waiting for another), and idle threads leave after a while.
void submitToPool(Queue::Priority priority, Task task);

}  // namespace dispatch::internal
