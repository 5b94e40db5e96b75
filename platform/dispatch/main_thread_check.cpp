/*
 * Ends the program with a message when main-thread-only state is used from another thread, in
 * checked builds.
 */
#include "platform/dispatch/main_thread_check.h"

#include <cstdio>
#include <cstdlib>

namespace dispatch {

#if TOMELET_MAIN_THREAD_CHECKS
void requireMainThread(const char* what) {
  if (isMainThread()) return;
  std::fprintf(stderr, "Tomelet: %s used off the main thread\n", what);
  std::abort();
}
#endif

}  // namespace dispatch
