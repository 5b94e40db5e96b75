#include "platform/ui/switch_control.h"

namespace ui {

Switch::Switch(Rect frame) : Control(Rect{frame.origin, kSize}) {}

void Switch::endTrackingWithTouch(const Touch& touch) {
  if (!touchIsInside(touch)) return;
  setOn(!on_, true);
  sendActionsForControlEvents(ControlEventValueChanged);
}

}  // namespace ui
