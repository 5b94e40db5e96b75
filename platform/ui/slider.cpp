/*
 * Keeps value_ within the minimum and maximum and maps it to a thumb position along the track and
 * back. Dragging starts only on or near the thumb; each move turns the finger's position, less
 * where on the thumb it was grabbed, into a value. Value changes are sent on every move when
 * continuous, otherwise once at release. Per-state pictures fall back to the normal state's.
 */
#include "platform/ui/slider.h"

#include <algorithm>

namespace ui {

namespace {
// A state with no entry, or a null picture, falls back to the normal state's; null when that is
// missing too.
std::shared_ptr<Image> imageForState(const std::map<unsigned, std::shared_ptr<Image>>& images, unsigned state) {
  auto it = images.find(state);
  if (it != images.end() && it->second) return it->second;
  auto normal = images.find(ControlStateNormal);
  return normal != images.end() ? normal->second : nullptr;
}
}  // namespace

std::shared_ptr<Slider> Slider::initWithFrame(Rect frame) { return std::make_shared<Slider>(frame); }

Slider::Slider(Rect frame) : Control(frame) { setOpaque(false); }

void Slider::setValue(double value, bool animated) {
  // When the maximum is below the minimum the range collapses to the minimum, e.g. min 5, max 2
  // gives 5 for any value.
  if (setProperty(value_, std::clamp(value, minimum_, std::max(minimum_, maximum_)), "value")) setNeedsLayout();
}

void Slider::setMinimumValue(double value) {
  setProperty(minimum_, value, "minimumValue");
  // Re-applying the value clamps it into the new range.
  setValue(value_);
}

void Slider::setMaximumValue(double value) {
  setProperty(maximum_, value, "maximumValue");
  setValue(value_);
}

std::shared_ptr<Image> Slider::thumbImageForState(unsigned state) const { return imageForState(thumbImages_, state); }
std::shared_ptr<Image> Slider::minimumTrackImageForState(unsigned state) const {
  return imageForState(minimumTrackImages_, state);
}
std::shared_ptr<Image> Slider::maximumTrackImageForState(unsigned state) const {
  return imageForState(maximumTrackImages_, state);
}

void Slider::setThumbImage(std::shared_ptr<Image> image, unsigned state) {
  thumbImages_[state] = std::move(image);
  didChange("thumbImage");
  setNeedsLayout();
}

void Slider::setMinimumTrackImage(std::shared_ptr<Image> image, unsigned state) {
  minimumTrackImages_[state] = std::move(image);
  didChange("minimumTrackImage");
}

void Slider::setMaximumTrackImage(std::shared_ptr<Image> image, unsigned state) {
  maximumTrackImages_[state] = std::move(image);
  didChange("maximumTrackImage");
}

Rect Slider::trackRectForBounds(const Rect& bounds) const {
  // A thin line through the middle, as wide as the slider.
  return Rect::make(bounds.minX(), bounds.midY() - 2, bounds.width(), 4);
}

Rect Slider::thumbRectForBounds(const Rect& bounds, const Rect& trackRect, double value) const {
  auto image = currentThumbImage();
  Size size = image ? image->size() : kDefaultThumbSize;
  double range = maximum_ - minimum_;
  double fraction = range > 0 ? std::clamp((value - minimum_) / range, 0.0, 1.0) : 0;
  // The thumb travels the track width less its own width. Example: track 200 from x 0, thumb 28,
  // range 0..1, value 0.5: x = 0.5 * 172 = 86.
  double x = trackRect.minX() + fraction * std::max(0.0, trackRect.width() - size.width);
  return Rect::make(x, trackRect.midY() - size.height / 2, size.width, size.height);
}

double Slider::valueForLocation(Point point) const {
  Rect track = trackRectForBounds(bounds());
  Rect thumb = thumbRectForBounds(bounds(), track, value_);
  double travel = track.width() - thumb.width();
  if (travel <= 0) return minimum_;
  // Subtracting grabOffset_ keeps the same spot of the thumb under the finger, e.g. travel 172,
  // grabbed 10 in, finger at 96: fraction 86 / 172 = 0.5.
  double fraction = (point.x - grabOffset_ - track.minX()) / travel;
  return minimum_ + std::clamp(fraction, 0.0, 1.0) * (maximum_ - minimum_);
}

bool Slider::beginTrackingWithTouch(const Touch& touch) {
  Point p = touch.locationInView(*this);
  Rect thumb = currentThumbRect();
  // Only the thumb is dragged; a touch on the track elsewhere does nothing.
  draggingThumb_ = thumb.insetBy(-10, -10).contains(p);
  // Measured from the thumb's left edge; within the 10-point margin it can be negative or exceed
  // the thumb's width.
  grabOffset_ = p.x - thumb.minX();
  changedWhileDragging_ = false;
  return draggingThumb_;
}

bool Slider::continueTrackingWithTouch(const Touch& touch) {
  if (!draggingThumb_) return false;
  double old = value_;
  setValue(valueForLocation(touch.locationInView(*this)));
  // Only a real change counts, so a drag pinned at an end sends nothing more.
  if (value_ != old) {
    changedWhileDragging_ = true;
    if (continuous_) sendActionsForControlEvents(ControlEventValueChanged);
  }
  return true;
}

void Slider::endTrackingWithTouch(const Touch& touch) {
  // A non-continuous slider sends one change at release, and only if some move changed the value.
  if (draggingThumb_ && !continuous_ && changedWhileDragging_) sendActionsForControlEvents(ControlEventValueChanged);
  draggingThumb_ = false;
}

}  // namespace ui
