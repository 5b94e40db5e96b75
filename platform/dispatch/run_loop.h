#pragma once
// The main run loop: tasks posted from any thread run in order on the main thread, together with
// timers and (on the real clock) GLib's default main context, so a GLib-based web engine keeps
// running inside nested runs.
//
// In tests the loop runs on a virtual clock: time moves only when the loop has nothing ready to do
// and no background work is in flight, and then it jumps straight to the next timer or deadline.
#include <cstdint>
#include <functional>
#include <limits>

namespace dispatch {

using Task = std::function<void()>;

// True on the process's initial thread, which owns the main run loop.
bool isMainThread();

// Every build but Release and MinSizeRel: stops the program with a message naming `what` when called
// off the main thread, so main-thread-only state touched from a queue is caught where it happens.
// Release builds: nothing.
void checkMainThread(const char* what);

class RunLoop {
 public:
  using TimerId = std::uint64_t;
  static constexpr double kForever = std::numeric_limits<double>::infinity();

  static RunLoop& main();

  // Seconds on the loop's clock (monotonic; virtual in tests).
  double now() const;

  // Any thread. Tasks run on the main thread in the order they were posted.
  void post(Task task);

  // Any thread. Runs `task` on the main thread once `delaySeconds` have passed on the loop's clock.
  TimerId schedule(double delaySeconds, Task task);
  // Any thread. False when the timer already ran or was cancelled.
  bool cancelTimer(TimerId id);

  // Main thread only; may nest (a task may run the loop again). Runs posted tasks and due timers
  // until `deadline` (on the loop's clock) has passed or `done` answers true. Returns whether `done`
  // answered true. On the virtual clock, a loop with nothing left that could ever make `done` true
  // returns false at once instead of hanging.
  bool runUntil(double deadline);
  bool runUntil(const std::function<bool()>& done, double timeoutSeconds = kForever);
  // Runs for `seconds` of loop time; 0 runs what is ready now.
  void runFor(double seconds);

  // Switches the main loop to a virtual clock and discards every pending task and timer, so each
  // test starts from a quiet loop. Call from the main thread before the test posts anything.
  void useVirtualClockForTesting();
  bool usesVirtualClock() const;
  // Moves the virtual clock by `seconds`, running what falls due on the way (same as runFor).
  void advance(double seconds);

  // Background work in flight, counted by the dispatch queues: while it is nonzero an idle loop on
  // the virtual clock waits for it instead of moving time.
  void backgroundWorkBegan();
  void backgroundWorkEnded();

 private:
  RunLoop();
  struct State;
  State* state_;
};

}  // namespace dispatch
