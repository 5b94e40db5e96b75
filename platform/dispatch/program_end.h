#pragma once
// The program's end. Work on a background queue that writes files a later start reads (a sync pass
// into the store and the sync folder) must not run on while the process ends: exit handlers and
// static destructors take the libraries it uses (OpenSSL, SQLite, our shared instances) from under
// it. Such work checks programIsEnding() between its steps and stops at the next one, and its queue
// is waited for before main returns.
#include "platform/dispatch/queue.h"

namespace dispatch {

// Any thread: whether the program has begun to end.
bool programIsEnding();
// Main thread: the program ends (its last window has gone); long work stops at its next step from now.
void beginProgramEnd();
// Any thread: the program waits for `queue` at its end. Held weakly: a queue that has gone is skipped.
void waitForQueueAtProgramEnd(const Queue& queue);
// Main thread, last before main returns: begins the end when not yet begun, then waits until each
// of those queues has run the work given to it so far.
void finishProgramEnd();

}  // namespace dispatch
