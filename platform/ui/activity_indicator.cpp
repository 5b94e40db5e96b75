/*
 * A spinning indicator whose visibility follows animating_ and hidesWhenStopped_.
 */
#include "platform/ui/activity_indicator.h"

namespace ui {

std::shared_ptr<ActivityIndicator> ActivityIndicator::initWithStyle(ActivityIndicatorStyle style) {
  return std::make_shared<ActivityIndicator>(style);
}

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style) : style_(style) {
  // The frame starts at the style's size; the indicator starts hidden, being stopped with
  // hidesWhenStopped_ true, and takes no touches.
  setFrame({{0, 0}, intrinsicContentSize()});
  setHidden(true);
  setUserInteractionEnabled(false);
}

Size ActivityIndicator::intrinsicContentSize() const {
  return style_ == ActivityIndicatorStyle::Large ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicator::setStyle(ActivityIndicatorStyle style) { setProperty(style_, style, "style"); }

void ActivityIndicator::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  // Hidden only while stopped with hiding asked for; turning hiding off shows a stopped indicator.
  setHidden(hides && !animating_);
}

void ActivityIndicator::startAnimating() {
  setProperty(animating_, true, "animating");
  // Shown whenever it animates, whatever hidesWhenStopped_ says.
  setHidden(false);
}

void ActivityIndicator::stopAnimating() {
  setProperty(animating_, false, "animating");
  // With hiding off, a stopped indicator stays visible.
  if (hidesWhenStopped_) setHidden(true);
}

}  // namespace ui
