/*
 * Fixes the switch's size and flips it when a touch that ends inside lifts.
 */
#include "platform/ui/switch_control.h"

#include "platform/ui/control_measurer.h"

namespace ui {

Switch::Switch(Rect frame) : Control(Rect{frame.origin, kSize}) {}

// When the measurer gives no size, the fixed size is used.
Size Switch::sizeThatFits(Size size) const { return ControlMeasurer::measure(*this, size).value_or(kSize); }

void Switch::endTrackingWithTouch(const Touch& touch) {
  if (!touchIsInside(touch)) return;
  setOn(!on_, true);
  sendActionsForControlEvents(ControlEventValueChanged);
}

}  // namespace ui
