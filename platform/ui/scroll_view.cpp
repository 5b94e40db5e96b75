/*
 * The content offset is the bounds origin, and scrollTo is the one place that moves it and tells
 * the delegate. Time-taking work does not interpolate: the offset or scale jumps at once, and a
 * timer on the main run loop later sends the ending callback or, for a deceleration, makes the
 * move. Each timer holds only a weak pointer, and the destructor cancels them. A user's scroll
 * runs beginDragging, then dragTo, then endDragging, which may call startDeceleration;
 * finishDeceleration then runs when the timer fires. Zoom scales the delegate's view, makes the
 * content size follow its frame, and keeps one point in place.
 */
#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/gesture_recognizer.h"

namespace ui {

std::shared_ptr<ScrollView> ScrollView::initWithFrame(Rect frame) { return std::make_shared<ScrollView>(frame); }

// A timer id of 0 means none is pending.
ScrollView::~ScrollView() {
  auto& loop = dispatch::RunLoop::main();
  for (auto timer : {decelerationTimer_, scrollAnimationTimer_, zoomTimer_}) {
    if (timer) loop.cancelTimer(timer);
  }
}

// --- offsets

void ScrollView::scrollTo(Point offset) {
  // An unchanged offset tells the delegate nothing.
  if (offset == contentOffset()) return;
  Rect b = bounds();
  b.origin = offset;
  setBounds(b);
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  scrollTo(offset);
  // An animated set leaves a running deceleration going.
  if (animated) scheduleScrollAnimationEnd();
  else if (decelerating_) stopDeceleration();
}

void ScrollView::stopDeceleration() {
  // A program's move without animation stops the deceleration where it puts the content, even past an
  // edge; the deceleration ends on the next turn.
  decelerationTarget_ = contentOffset();
  // Turned off so that finishDeceleration keeps the set offset unclamped.
  bounceBack_ = false;
  auto& loop = dispatch::RunLoop::main();
  // Replacing any pending deceleration timer means only this zero-delay one finishes it.
  if (decelerationTimer_) loop.cancelTimer(decelerationTimer_);
  std::weak_ptr<ScrollView> weak = sharedAs<ScrollView>();
  decelerationTimer_ = loop.schedule(0, [weak] {
    if (auto self = weak.lock()) self->finishDeceleration();
  });
}

Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumContentOffset() const {
  Point minimum = minimumContentOffset();
  Size size = bounds().size;
  // For example, a content height of 1000, a bottom inset of 20 and a bounds height of 500 give a
  // maximum y of 520. Content shorter than the bounds collapses the range to the minimum.
  return {std::max(minimum.x, contentSize_.width + contentInset_.right - size.width),
          std::max(minimum.y, contentSize_.height + contentInset_.bottom - size.height)};
}

Point ScrollView::clampedContentOffset(Point offset) const {
  Point minimum = minimumContentOffset(), maximum = maximumContentOffset();
  return {std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y)};
}

void ScrollView::scheduleScrollAnimationEnd() {
  auto& loop = dispatch::RunLoop::main();
  if (scrollAnimationTimer_) loop.cancelTimer(scrollAnimationTimer_);
  std::weak_ptr<ScrollView> weak = sharedAs<ScrollView>();
  scrollAnimationTimer_ = loop.schedule(kAnimationDuration, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->scrollAnimationTimer_ = 0;
    if (auto d = self->delegate()) d->scrollViewDidEndScrollingAnimation(*self);
  });
}

// --- zoom

std::shared_ptr<View> ScrollView::zoomingView() {
  auto d = delegate();
  return d ? d->viewForZoomingInScrollView(*this) : nullptr;
}

bool ScrollView::canZoom() { return zoomingView() && maximumZoomScale_ > minimumZoomScale_; }

void ScrollView::setMinimumZoomScale(double scale) { setProperty(minimumZoomScale_, scale, "minimumZoomScale"); }
void ScrollView::setMaximumZoomScale(double scale) { setProperty(maximumZoomScale_, scale, "maximumZoomScale"); }

void ScrollView::applyZoom(double scale) {
  auto view = zoomingView();
  if (!view) return;
  zoomScale_ = scale;
  view->setTransform(AffineTransform::scale(scale, scale));
  // Scaled about its top-left corner: the content is the scaled view, from the origin.
  Rect frame = view->frame();
  view->setCenter({frame.width() / 2, frame.height() / 2});
  setContentSize(frame.size);
  didChange("zoomScale");
  setNeedsLayout();
  if (auto d = delegate()) d->scrollViewDidZoom(*this);
}

void ScrollView::setZoomScale(double scale, bool animated) {
  auto view = zoomingView();
  // The upper bound is never below the minimum, as std::clamp requires; a maximum under the
  // minimum pins the scale at the minimum.
  scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  if (!view) return;
  if (scale == zoomScale_) return;
  // The middle of what is shown stays in the middle.
  Size size = bounds().size;
  // For example, zooming from 1 to 2 with a bounds width of 400 and an offset x of 100 puts the
  // middle at 300, then at 600, so the new offset x is 400.
  double ratio = scale / zoomScale_;
  Point middle{contentOffset().x + size.width / 2, contentOffset().y + size.height / 2};
  applyZoom(scale);
  scrollTo(clampedContentOffset({middle.x * ratio - size.width / 2, middle.y * ratio - size.height / 2}));
  if (animated) scheduleZoomEnd(scale);
}

void ScrollView::zoomToRect(Rect rect, bool animated) {
  auto view = zoomingView();
  if (!view || rect.width() <= 0 || rect.height() <= 0) return;
  Size size = bounds().size;
  // The scale fits both axes. A 400×300 bounds and a 100×100 rect give min(4, 3) = 3.
  double scale = std::min(size.width / rect.width(), size.height / rect.height());
  scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  // The rectangle is in the zoomed view's own (unscaled) coordinates.
  applyZoom(scale);
  // The rect's middle is scaled into content coordinates. A midX of 50 at scale 3 gives 150 − 200
  // = −50, which is then clamped.
  scrollTo(clampedContentOffset({rect.midX() * scale - size.width / 2, rect.midY() * scale - size.height / 2}));
  if (animated) scheduleZoomEnd(scale);
}

void ScrollView::scheduleZoomEnd(double scale) {
  auto& loop = dispatch::RunLoop::main();
  if (zoomTimer_) loop.cancelTimer(zoomTimer_);
  std::weak_ptr<ScrollView> weak = sharedAs<ScrollView>();
  zoomTimer_ = loop.schedule(kAnimationDuration, [weak, scale] {
    auto self = weak.lock();
    if (!self) return;
    self->zoomTimer_ = 0;
    // The view is asked for again when the timer fires, not taken from when it was scheduled.
    if (auto d = self->delegate()) d->scrollViewDidEndZooming(*self, self->zoomingView(), scale);
  });
}

const std::shared_ptr<PinchGestureRecognizer>& ScrollView::pinchGestureRecognizer() {
  // The recognizer is created and added as a gesture recognizer only once.
  if (!pinch_) {
    pinch_ = std::make_shared<PinchGestureRecognizer>(TargetAction::callback([](const std::shared_ptr<ModelObject>& sender) {
      auto& pinch = static_cast<PinchGestureRecognizer&>(*sender);
      // The scroll view is found through the recognizer's view rather than a captured pointer.
      if (auto self = std::dynamic_pointer_cast<ScrollView>(pinch.view())) self->pinched(pinch);
    }));
    addGestureRecognizer(pinch_);
  }
  return pinch_;
}

bool ScrollView::isOwnPinch(const GestureRecognizer* recognizer) const {
  return recognizer && recognizer == pinch_.get();
}

void ScrollView::pinched(PinchGestureRecognizer& pinch) {
  auto view = zoomingView();
  if (!view) return;
  switch (pinch.state()) {
    case GestureRecognizerState::Began:
      zooming_ = true;
      pinchStartScale_ = zoomScale_;
      pinchStartOffset_ = contentOffset();
      if (auto d = delegate()) d->scrollViewWillBeginZooming(*this, view);
      break;
    case GestureRecognizerState::Changed: {
      // The pinch's scale multiplies the zoom at the start of the pinch, not the current zoom.
      double scale = std::clamp(pinchStartScale_ * pinch.scale(), minimumZoomScale_,
                                std::max(minimumZoomScale_, maximumZoomScale_));
      // The content under the fingers stays under them.
      Point at = pinch.locationInView(this);
      // `at` is in bounds coordinates, so it includes the offset. For example, with an offset of
      // 0, a finger at x 100 and a zoom going from 1 to 2, fromOrigin is 100 and content is 200.
      // The new offset is 100, which keeps that content point under the finger.
      Point fromOrigin{at.x - contentOffset().x, at.y - contentOffset().y};
      Point content{at.x * scale / zoomScale_, at.y * scale / zoomScale_};
      applyZoom(scale);
      scrollTo(clampedContentOffset({content.x - fromOrigin.x, content.y - fromOrigin.y}));
      break;
    }
    // Any state other than Began or Changed ends the zoom.
    default:
      zooming_ = false;
      if (auto d = delegate()) d->scrollViewDidEndZooming(*this, view, zoomScale_);
      break;
  }
}

// --- the user's drag and the deceleration

bool ScrollView::beginDragging() {
  if (!scrollEnabled_ || !isUserInteractionEnabled()) return false;
  if (decelerating_) {
    // A finger put down stops the content where it is.
    dispatch::RunLoop::main().cancelTimer(decelerationTimer_);
    decelerationTimer_ = 0;
    decelerating_ = false;
  }
  dragging_ = true;
  if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
  return true;
}

void ScrollView::dragTo(Point offset) {
  if (!dragging_) return;
  Point current = contentOffset();
  Size size = bounds().size;
  // An axis whose content fits moves only when it always bounces.
  if (contentSize_.width + contentInset_.left + contentInset_.right <= size.width && !alwaysBounceHorizontal_) {
    offset.x = current.x;
  }
  if (contentSize_.height + contentInset_.top + contentInset_.bottom <= size.height && !alwaysBounceVertical_) {
    offset.y = current.y;
  }
  // Without bouncing, the finger cannot pull the content past an edge.
  if (!bounces_) offset = clampedContentOffset(offset);
  scrollTo(offset);
}

Point ScrollView::restingOffsetAfterDrag(Point velocity) const {
  Point offset = contentOffset();
  if (pagingEnabled_) {
    auto snap = [](double at, double page, double speed) {
      // A zero-size page leaves the offset where it is.
      if (page <= 0) return at;
      double pages = at / page;
      // For example, with a page of 320 and x at 500 (1.5625 pages), a positive speed rests on
      // page 2 (640), a negative one on page 1 (320), and zero rounds to page 2.
      double index = speed > 0 ? std::floor(pages) + 1 : speed < 0 ? std::ceil(pages) - 1 : std::round(pages);
      return index * page;
    };
    Size size = bounds().size;
    return clampedContentOffset({snap(offset.x, size.width, velocity.x), snap(offset.y, size.height, velocity.y)});
  }
  // How far the content coasts at this rate (points per second, the rate per millisecond).
  double coast = decelerationRate_ / (1 - decelerationRate_) / 1000;
  return clampedContentOffset({offset.x + velocity.x * coast, offset.y + velocity.y * coast});
}

void ScrollView::endDragging(Point velocity) {
  if (!dragging_) return;
  dragging_ = false;
  Point target = restingOffsetAfterDrag(velocity);
  // The target is passed by reference, so the delegate's change is what the deceleration uses.
  if (auto d = delegate()) d->scrollViewWillEndDragging(*this, velocity, target);
  // Content pulled past an edge always comes back: that is a deceleration too.
  bool decelerate = !(target == contentOffset()) || !(clampedContentOffset(contentOffset()) == contentOffset());
  if (auto d = delegate()) d->scrollViewDidEndDragging(*this, decelerate);
  if (decelerate) startDeceleration(target);
}

void ScrollView::startDeceleration(Point target) {
  decelerating_ = true;
  decelerationTarget_ = target;
  bounceBack_ = true;
  if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
  // The delegate stopped it, or started a new drag, meanwhile.
  if (!decelerating_ || decelerationTimer_) return;
  std::weak_ptr<ScrollView> weak = sharedAs<ScrollView>();
  // The offset stays put until the timer fires, then jumps to the target.
  decelerationTimer_ = dispatch::RunLoop::main().schedule(kDecelerationDuration, [weak] {
    if (auto self = weak.lock()) self->finishDeceleration();
  });
}

void ScrollView::finishDeceleration() {
  // Cleared first, so a new deceleration started from the delegate's callback can schedule its own
  // timer.
  decelerationTimer_ = 0;
  // The range may have changed meanwhile: come to rest inside the range as it is now.
  scrollTo(bounceBack_ ? clampedContentOffset(decelerationTarget_) : decelerationTarget_);
  decelerating_ = false;
  if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

void ScrollView::simulateDrag(Point to, Point velocity) {
  // A refused drag does nothing more.
  if (!beginDragging()) return;
  dragTo(to);
  endDragging(velocity);
}

}  // namespace ui
