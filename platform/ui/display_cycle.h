#pragma once
// The end of every run-loop turn that changed the interface: the windows lay out what needs it, then
// the change notice hands the turn's changes to the presenter. Scheduled once per turn, on demand.
namespace ui {

class DisplayCycle {
 public:
  // Main thread; posts the cycle unless it is already pending.
  static void schedule();
  // Runs it now (tests that want the layout without running the loop).
  static void run();
};

}  // namespace ui
