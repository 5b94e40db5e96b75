/*
 * Re-sizes the control after the base layout to fit the bar it sits in. The bar height comes from
 * the superview, or from its superview when the first height is neither 32 nor 44. Below 44 the
 * control is centred at 26 points high; otherwise it is 32 points high.
 */
#include "reader/chm_vertical_size_class_segmented_control.h"

void CHMVerticalSizeClassSegmentedControl::layoutSubviews() {
  ui::SegmentedControl::layoutSubviews();
  auto parent = superview();
  if (!parent) return;
  double height = parent->bounds().height();
  // Any other superview height is taken as an inner container, so the grandparent is tried
  // instead.
  if (height != kTallHeight && height != kLowBarHeight) {
    auto grandparent = parent->superview();
    if (!grandparent) return;
    height = grandparent->bounds().height();
  }
  ui::Rect frame = this->frame();
  if (height < kLowBarHeight) {
    // For example, a 40-point bar gives y = (40 − 26) / 2 = 7.
    frame.origin.y = (height - kLowHeight) / 2;
    frame.size.height = kLowHeight;
  } else {
    // In a tall bar only the height changes; y stays as laid out.
    frame.size.height = kTallHeight;
  }
  // Only a changed frame is assigned, so a repeated layout pass leaves the frame alone.
  if (!(frame == this->frame())) setFrame(frame);
}
