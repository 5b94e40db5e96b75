/*
 * Runs the state machine shared by the gesture recognisers, and the tap and pinch recognisers
 * built on it. A subclass calls takePart when it sees a touch and setState to decide. setState
 * sends the target actions, notifies the dependents registered through
 * requireGestureRecognizerToFail, then returns to Possible through finish and reset. A recogniser
 * whose requirements are still deciding is held (waiting_) until none is pending, then ends; a
 * requirement that recognises fails it instead. Taps are counted across a run-loop timer that
 * fails the gesture when the next tap comes too late.
 */
#include "platform/ui/gesture_recognizer.h"

#include <algorithm>
#include <cmath>

namespace ui {

GestureRecognizer::GestureRecognizer(TargetAction action) { addTarget(std::move(action)); }

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::setEnabled(bool enabled) {
  // Goes on only when the value is set to false: a gesture in progress is cancelled, one still
  // being decided fails.
  if (!setProperty(enabled_, enabled, "enabled") || enabled) return;
  if (state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Changed) {
    setState(GestureRecognizerState::Cancelled);
  } else if (involved_) {
    setState(GestureRecognizerState::Failed);
  }
}

void GestureRecognizer::addTarget(TargetAction action) {
  if (!action.isEmpty()) actions_.push_back(std::move(action));
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
  // A null or self requirement is ignored; both links are weak, so neither recogniser keeps the
  // other alive.
  if (!other || other.get() == this) return;
  requirements_.push_back(other);
  other->dependents_.push_back(sharedAs<GestureRecognizer>());
}

Point GestureRecognizer::locationInView(const View* view) const {
  // location_ is in window coordinates; converting from the null view gives the view's.
  return view ? view->convertPointFromView(location_, nullptr) : location_;
}

void GestureRecognizer::takePart(Point locationInWindow) {
  involved_ = true;
  location_ = locationInWindow;
}

bool GestureRecognizer::requirementsPending() const {
  return std::any_of(requirements_.begin(), requirements_.end(), [](const auto& weak) {
    auto other = weak.lock();
    return other && other->isDeciding();
  });
}

void GestureRecognizer::setState(GestureRecognizerState state) {
  using S = GestureRecognizerState;
  // state_ stays Possible, so requirementRecognized can still fail it, and requirementFailed later
  // releases it as Ended.
  if (state == S::Ended && state_ == S::Possible && requirementsPending()) {
    waiting_ = true;  // recognised, but held until the others fail (or fail this one by recognising)
    return;
  }
  if (state == S::Began && requirementsPending()) {
    waiting_ = true;
    return;
  }
  state_ = state;
  didChange("state");
  auto self = sharedAs<GestureRecognizer>();
  if (state == S::Began || state == S::Changed || state == S::Ended) {
    // Iterates copies, so an action or dependent that changes these lists cannot invalidate the
    // loop.
    auto actions = actions_;
    for (const auto& action : actions) action.send(self);
  }
  if (state == S::Began || state == S::Ended) {
    for (const auto& weak : std::vector(dependents_)) {
      if (auto other = weak.lock()) other->requirementRecognized();
    }
  }
  if (state == S::Failed || state == S::Cancelled) {
    for (const auto& weak : std::vector(dependents_)) {
      if (auto other = weak.lock()) other->requirementFailed();
    }
  }
  // didChange has already reported the final state; finish then drops back to Possible without
  // reporting again.
  if (state == S::Ended || state == S::Failed || state == S::Cancelled) finish();
}

void GestureRecognizer::finish() {
  state_ = GestureRecognizerState::Possible;
  involved_ = false;
  waiting_ = false;
  reset();
}

void GestureRecognizer::requirementFailed() {
  // Releases only a held recogniser, and only once its last pending requirement has stopped
  // deciding.
  if (!waiting_ || requirementsPending()) return;
  waiting_ = false;
  setState(GestureRecognizerState::Ended);
}

void GestureRecognizer::requirementRecognized() {
  // A held recogniser is still Possible, so it fails here too.
  if (involved_ && state_ == GestureRecognizerState::Possible) setState(GestureRecognizerState::Failed);
}

// --- taps

TapGestureRecognizer::~TapGestureRecognizer() { cancelTimer(); }

void TapGestureRecognizer::cancelTimer() {
  if (timer_) dispatch::RunLoop::main().cancelTimer(timer_);
  timer_ = 0;
}

void TapGestureRecognizer::touchesBegan(const Touch& touch) {
  // A recogniser that already decided, or waits for others to, takes no further taps.
  if (!isEnabled() || isWaitingForFailures() || state() != GestureRecognizerState::Possible) return;
  cancelTimer();
  takePart(touch.locationInWindow);
  tracking_ = true;
  down_ = touch.locationInWindow;
}

void TapGestureRecognizer::touchesMoved(const Touch& touch) {
  if (!tracking_) return;
  // Measured from the touch-down point: moving 8 then 7 across gives hypot 10.6 > 10, which fails
  // the gesture.
  if (std::hypot(touch.locationInWindow.x - down_.x, touch.locationInWindow.y - down_.y) > kAllowableMovement) {
    setState(GestureRecognizerState::Failed);
  }
}

void TapGestureRecognizer::touchesEnded(const Touch& touch) {
  if (!tracking_) return;
  tracking_ = false;
  // For a double tap, the first end leaves taps_ at 1 and starts the timer; the next touchesBegan
  // cancels it, and the second end reaches 2 and sends Ended.
  if (++taps_ >= tapsRequired_) {
    setState(GestureRecognizerState::Ended);
    return;
  }
  std::weak_ptr<TapGestureRecognizer> weak = sharedAs<TapGestureRecognizer>();
  // The weak capture makes the timer do nothing once the recogniser is gone.
  timer_ = dispatch::RunLoop::main().schedule(kMaximumTapInterval, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->timer_ = 0;
    self->setState(GestureRecognizerState::Failed);
  });
}

void TapGestureRecognizer::reset() {
  cancelTimer();
  taps_ = 0;
  tracking_ = false;
}

// --- pinches

void PinchGestureRecognizer::simulatePinch(Point centerInWindow, double scale) {
  if (!isEnabled()) return;
  takePart(centerInWindow);
  scale_ = 1;
  setState(GestureRecognizerState::Began);
  // When Began is held, the pinch stops here; a later release sends Ended with the scale still 1.
  if (state() != GestureRecognizerState::Began) return;  // held for another recogniser
  scale_ = scale;
  setState(GestureRecognizerState::Changed);
  setState(GestureRecognizerState::Ended);
}

}  // namespace ui
