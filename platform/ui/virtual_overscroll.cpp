/*
 * Turns scroll deltas that reach content resting on its top or bottom edge into a drag of the
 * scroll view past that edge. The distance builds up in overscroll_. The drag ends (lift) in four
 * cases: the gesture ends, a page step completes, the pull is scrolled back inside, or a quiet
 * timer fires. Each delta reschedules that timer. The timer's callback holds only a weak copy of
 * alive_, so it does nothing once this object is gone.
 */
#include "platform/ui/virtual_overscroll.h"

#include "platform/ui/scroll_view.h"

namespace ui {

VirtualOverscroll::~VirtualOverscroll() { cancelQuietTimer(); }

bool VirtualOverscroll::atTop() const {
  // The tolerance lets an offset slightly off the edge count: with a minimum y of 0, an offset y
  // of 0.6 is at the top.
  return scrollView_.contentOffset().y <= scrollView_.minimumContentOffset().y + kEdgeTolerance;
}

bool VirtualOverscroll::atBottom() const {
  return scrollView_.contentOffset().y >= scrollView_.maximumContentOffset().y - kEdgeTolerance;
}

void VirtualOverscroll::scrollPastEdge(double deltaY) {
  // A zero delta neither starts a pull nor restarts the quiet timer.
  if (deltaY == 0) return;
  if (pulling_ && !scrollView_.isDragging()) {
    // Something else ended the drag (the view let go of it): this delta starts afresh.
    pulling_ = false;
    cancelQuietTimer();
  }
  if (!pulling_) {
    // A new pull starts only from rest; if beginDragging refuses, the delta is dropped.
    if (scrollView_.isDragging() || scrollView_.isDecelerating()) return;
    // The sign picks the edge: a negative delta starts a pull only at the top, a positive one only
    // at the bottom.
    bool outward = deltaY < 0 ? atTop() : atBottom();
    if (!outward || !scrollView_.beginDragging()) return;
    pulling_ = true;
    pastTop_ = deltaY < 0;
    overscroll_ = 0;
  }
  overscroll_ += deltaY;
  Point offset = scrollView_.contentOffset();
  // Example: past the top with overscroll_ at -30, a delta of +40 makes it +10, so the content
  // snaps to the top edge and the extra 10 is not scrolled.
  if (pastTop_ ? overscroll_ >= 0 : overscroll_ <= 0) {
    // Scrolled back inside: the pull is over without a release past the edge.
    overscroll_ = 0;
    pulling_ = false;
    cancelQuietTimer();
    scrollView_.dragTo({offset.x, pastTop_ ? scrollView_.minimumContentOffset().y : scrollView_.maximumContentOffset().y});
    scrollView_.endDragging();
    return;
  }
  double edge = pastTop_ ? scrollView_.minimumContentOffset().y : scrollView_.maximumContentOffset().y;
  // Example: a maximum y of 500 and overscroll_ of 40 drag the content to y 540.
  scrollView_.dragTo({offset.x, edge + overscroll_});
  restartQuietTimer();
}

void VirtualOverscroll::gestureBegan() {
  gestureRunning_ = true;
  // The restart picks the longer gesture interval now that gestureRunning_ is set.
  if (pulling_) restartQuietTimer();
}

void VirtualOverscroll::gestureEnded() {
  gestureRunning_ = false;
  if (pulling_) lift();
}

void VirtualOverscroll::pageStepPastEdge(double deltaY) {
  // The flag is true only during this synchronous call, so callbacks from dragTo and endDragging
  // inside it see isSteppingPage.
  steppingPage_ = true;
  scrollPastEdge(deltaY);
  if (pulling_) lift();
  steppingPage_ = false;
}

void VirtualOverscroll::lift() {
  cancelQuietTimer();
  pulling_ = false;
  overscroll_ = 0;
  scrollView_.endDragging();
}

void VirtualOverscroll::restartQuietTimer() {
  cancelQuietTimer();
  double interval = gestureRunning_ ? kGestureQuietInterval : kQuietInterval;
  quietTimer_ = dispatch::RunLoop::main().schedule(interval, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    // The id is cleared first, so the cancel inside lift does not target a timer that has already
    // fired.
    quietTimer_ = 0;
    if (pulling_) lift();
  });
}

void VirtualOverscroll::cancelQuietTimer() {
  if (quietTimer_) dispatch::RunLoop::main().cancelTimer(quietTimer_);
  quietTimer_ = 0;
}

}  // namespace ui
