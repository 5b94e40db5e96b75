#pragma once
// The desktop's stand-in for a finger pulling content past its top or bottom edge: a scroll that goes
// on past the edge builds up a virtual overscroll (a drag of the scroll view beyond its range), and the
// scroll's end lifts the finger, so the delegate sees the same drag, release and bounce as on a phone.
#include <memory>

#include "platform/dispatch/run_loop.h"

namespace ui {

class ScrollView;

class VirtualOverscroll {
 public:
  // A mouse wheel reports no end of its scroll: this long without a delta ends it.
  static constexpr double kQuietInterval = 0.25;
  // A touchpad reports its end; should that report go astray, a pull still ends after this long.
  static constexpr double kGestureQuietInterval = 1.5;
  // How close to an edge the content must be to count as resting on it.
  static constexpr double kEdgeTolerance = 1;

  // The scroll view outlives this object (it is usually its member).
  explicit VirtualOverscroll(ScrollView& scrollView) : scrollView_(scrollView) {}
  ~VirtualOverscroll();
  VirtualOverscroll(const VirtualOverscroll&) = delete;
  VirtualOverscroll& operator=(const VirtualOverscroll&) = delete;

  // A scroll of `deltaY` points (positive: towards the bottom) that reached the content while it rested
  // on an edge. Outward deltas pull it further past that edge; inward ones give the pull back, and once
  // it is all given back the drag ends. Ignored while the view takes no drag (interaction off, a
  // deceleration running).
  void scrollPastEdge(double deltaY);
  // A scroll gesture that reports its own end (a touchpad) began or ended; while one runs, only a long
  // quiet moment ends the pull.
  void gestureBegan();
  void gestureEnded();
  // Page Up or Page Down at an edge: a pull of `deltaY`, lifted at once.
  void pageStepPastEdge(double deltaY);
  // Whether the drag under way (its release included) is such a page step.
  bool isSteppingPage() const { return steppingPage_; }

  bool isPulling() const { return pulling_; }
  // How far past the edge the content is pulled (negative: past the top).
  double overscroll() const { return overscroll_; }

 private:
  bool atTop() const;
  bool atBottom() const;
  void lift();
  void restartQuietTimer();
  void cancelQuietTimer();

  ScrollView& scrollView_;
  bool pulling_ = false;
  bool pastTop_ = false;
  bool gestureRunning_ = false;
  bool steppingPage_ = false;
  double overscroll_ = 0;
  dispatch::RunLoop::TimerId quietTimer_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ui
