/*
 * Tests the main run loop on the real clock, with no virtual time. It checks that GLib idle and
 * timeout sources are served inside a nested run, that a post from another thread wakes the loop,
 * and that a timer waits at least its delay.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/dispatch/queue.h"

using dispatch::RunLoop;

namespace {

TEST(RealClockRunLoop, IteratesGLibInsideNestedRunsAndWakesForPosts) {
  RunLoop& loop = RunLoop::main();
  ASSERT_FALSE(loop.usesVirtualClock());
  bool glibIdleRan = false, glibTimerRan = false, posted = false;
  loop.post([&] {
    // A nested run, as a synchronous script evaluation does: GLib's sources must still be served.
    g_idle_add(+[](gpointer flag) -> gboolean { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; },
               &glibIdleRan);
    g_timeout_add(5, +[](gpointer flag) -> gboolean { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; },
                  &glibTimerRan);
    // The detached thread posts from off the main thread, so the nested run must wake for that
    // post rather than only for GLib sources.
    std::thread([&] { dispatch::Queue::main().async([&] { posted = true; }); }).detach();
    EXPECT_TRUE(loop.runUntil([&] { return glibIdleRan && glibTimerRan && posted; }, 10.0));
  });
  EXPECT_TRUE(loop.runUntil([&] { return posted; }, 10.0));
}

TEST(RealClockRunLoop, TimersFireAfterTheirDelay) {
  RunLoop& loop = RunLoop::main();
  double start = loop.now();
  double firedAt = -1;
  loop.schedule(0.02, [&] { firedAt = loop.now(); });
  EXPECT_TRUE(loop.runUntil([&] { return firedAt >= 0; }, 10.0));
  // Real time has passed, so the elapsed time must be at least the 0.02 s delay.
  EXPECT_GE(firedAt - start, 0.02);
}

}  // namespace
