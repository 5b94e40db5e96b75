#pragma once
// The check made by state that belongs to the main thread (the store's main context and its records,
// the reader-side state of documents, the interface model). In every build but Release and
// MinSizeRel, a use from another thread ends the program at once with a message naming what was
// used, as a failed assertion does; in those two it compiles to nothing.
#include "platform/dispatch/run_loop.h"

namespace dispatch {

#if TOMELET_MAIN_THREAD_CHECKS
// `what` names the state, for the message.
void requireMainThread(const char* what);
#else
inline void requireMainThread(const char*) {}
#endif

}  // namespace dispatch
