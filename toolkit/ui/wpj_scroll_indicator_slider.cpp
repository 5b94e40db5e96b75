/*
 * Draws the track and thumb as images, thin at rest and thick while the thumb is held, and runs
 * the fades. touchDown and touchUp, fired by control events, switch the thickness and call
 * showAnimated or hideAnimated. Those two share pending_, the id of the one scheduled run-loop
 * timer, and cancel it before scheduling, so only the latest request fades the view.
 * thumbRectForBounds records each thumb frame for hitTest.
 */
#include "toolkit/ui/wpj_scroll_indicator_slider.h"

#include "platform/ui/animation.h"
#include "platform/ui/screen.h"

std::shared_ptr<WPJScrollIndicatorSlider> WPJScrollIndicatorSlider::initWithFrame(ui::Rect frame) {
  return std::make_shared<WPJScrollIndicatorSlider>(frame);
}

WPJScrollIndicatorSlider::WPJScrollIndicatorSlider(ui::Rect frame) : Slider(frame) {
  drawTrack(kThinThickness);
  drawThumb(kThinThickness);
  // The handlers reach the slider through the control's own sender, so they never outlive it.
  addTarget(ui::TargetAction::callback([](const std::shared_ptr<ui::ModelObject>& sender) {
              static_cast<WPJScrollIndicatorSlider&>(*sender).touchDown();
            }),
            ui::ControlEventTouchDown);
  addTarget(ui::TargetAction::callback([](const std::shared_ptr<ui::ModelObject>& sender) {
              static_cast<WPJScrollIndicatorSlider&>(*sender).touchUp();
            }),
            ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside);
}

WPJScrollIndicatorSlider::~WPJScrollIndicatorSlider() { cancelPending(); }

void WPJScrollIndicatorSlider::drawTrack(double thickness) {
  // The track image is a 22 × 22 square with a bar of the given thickness along its top. The same
  // image serves both sides of the thumb, so the track shows one colour throughout.
  ui::ImageContext context({kHeight, kHeight}, ui::Screen::mainScreen()->scale());
  context.fillRect(ui::Rect::make(0, 0, kHeight, thickness), trackColor_);
  auto track = context.image();
  setMinimumTrackImage(track);
  setMaximumTrackImage(track);
}

void WPJScrollIndicatorSlider::drawThumb(double thickness) {
  // Records the thickness, then draws a thumbWidth_ × 22 image with the bar along its top, for
  // example 44 × 2 pt at rest.
  thickness_ = thickness;
  ui::ImageContext context({thumbWidth_, kHeight}, ui::Screen::mainScreen()->scale());
  context.fillRect(ui::Rect::make(0, 0, thumbWidth_, thickness), thumbColor_);
  setThumbImage(context.image());
}

void WPJScrollIndicatorSlider::setTrackColor(ui::Color color) {
  trackColor_ = std::move(color);
  drawTrack(kThinThickness);
  drawThumb(kThinThickness);
}

void WPJScrollIndicatorSlider::setThumbColor(ui::Color color) {
  thumbColor_ = std::move(color);
  drawThumb(touching_ ? kThickThickness : kThinThickness);
}

void WPJScrollIndicatorSlider::setThumbWidth(double width) {
  thumbWidth_ = width;
  setNeedsLayout();
  drawThumb(touching_ ? kThickThickness : kThinThickness);
}

ui::Rect WPJScrollIndicatorSlider::trackRectForBounds(const ui::Rect& bounds) const {
  return ui::Rect::make(bounds.origin.x, bounds.origin.y, bounds.width(), kHeight);
}

ui::Rect WPJScrollIndicatorSlider::thumbRectForBounds(const ui::Rect& bounds, const ui::Rect& trackRect,
                                                       double value) const {
  ui::Rect thumb = Slider::thumbRectForBounds(bounds, trackRect, value);
  thumb.size.height = kHeight;
  // The frame is kept in a mutable member because this override is const; hitTest reads it.
  currentThumbRect_ = thumb;
  return thumb;
}

void WPJScrollIndicatorSlider::layoutSubviews() {
  Slider::layoutSubviews();
  // Recomputes the thumb with the current value so that currentThumbRect_ matches this layout.
  thumbRectForBounds(bounds(), trackRectForBounds(bounds()), value());
}

std::shared_ptr<ui::View> WPJScrollIndicatorSlider::hitTest(ui::Point point) {
  // Touches are taken only on a visible thumb; returning nothing lets every other touch reach the
  // views below.
  if (alpha() > 0 && currentThumbRect_.contains(point)) return sharedAs<View>();
  return nullptr;
}

void WPJScrollIndicatorSlider::touchesMoved(const ui::Touch& touch) {
  // A move with no touchDown before it ends tracking, then returns the slider to thin and hides
  // it.
  if (touching_) {
    Slider::touchesMoved(touch);
    return;
  }
  touchesCancelled(touch);
  touchUp();
}

void WPJScrollIndicatorSlider::touchDown() {
  touching_ = true;
  setNeedsLayout();
  drawTrack(kThickThickness);
  drawThumb(kThickThickness);
  // Shows at once, cancelling any pending hide, for as long as the thumb is held.
  showAnimated(false);
}

void WPJScrollIndicatorSlider::touchUp() {
  touching_ = false;
  setNeedsLayout();
  drawTrack(kThinThickness);
  drawThumb(kThinThickness);
  hideAnimated(true, false);
}

void WPJScrollIndicatorSlider::cancelPending() {
  if (pending_) dispatch::RunLoop::main().cancelTimer(pending_);
  pending_ = 0;
}

void WPJScrollIndicatorSlider::fadeTo(double alpha) {
  std::weak_ptr<View> weak = sharedAs<View>();
  // The timer has already fired here, so nothing is left to cancel; the animation holds the view
  // only weakly.
  pending_ = 0;
  ui::animate(kFadeDuration, [weak, alpha] {
    if (auto self = weak.lock()) self->setAlpha(alpha);
  });
}

void WPJScrollIndicatorSlider::showAnimated(bool animated) {
  cancelPending();
  if (!animated) {
    setAlpha(1);
    return;
  }
  std::weak_ptr<View> weak = sharedAs<View>();
  // Even with no delay, the fade-in runs on a later run-loop turn, through a timer whose id a hide
  // arriving first can still cancel.
  pending_ = dispatch::RunLoop::main().schedule(0, [weak] {
    if (auto self = std::static_pointer_cast<WPJScrollIndicatorSlider>(weak.lock())) self->fadeTo(1);
  });
}

void WPJScrollIndicatorSlider::hideAnimated(bool animated, bool immediately) {
  cancelPending();
  if (!animated) {
    setAlpha(0);
    return;
  }
  std::weak_ptr<View> weak = sharedAs<View>();
  pending_ = dispatch::RunLoop::main().schedule(immediately ? 0 : kHideDelay, [weak] {
    if (auto self = std::static_pointer_cast<WPJScrollIndicatorSlider>(weak.lock())) self->fadeTo(0);
  });
}
