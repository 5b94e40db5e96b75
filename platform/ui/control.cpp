/*
 * Tracks a touch on a control through its enabled, selected and highlighted flags, and sends
 * actions to targets registered for sets of event bits. A touch that begins while the control is
 * enabled highlights it and sends TouchDown. Moves report entering and leaving a slop-widened
 * bounds, and the end sends TouchUpInside or TouchUpOutside. The begin/continue/end/cancel
 * tracking hooks run in step with those events until a hook declines.
 */
#include "platform/ui/control.h"

namespace ui {

void Control::setEnabled(bool enabled) { setProperty(enabled_, enabled, "enabled"); }
void Control::setSelected(bool selected) { setProperty(selected_, selected, "selected"); }
void Control::setHighlighted(bool highlighted) { setProperty(highlighted_, highlighted, "highlighted"); }

// Each flag adds its own bit, so a disabled control that is also selected reports both.
unsigned Control::state() const {
  unsigned s = ControlStateNormal;
  if (highlighted_) s |= ControlStateHighlighted;
  if (!enabled_) s |= ControlStateDisabled;
  if (selected_) s |= ControlStateSelected;
  return s;
}

void Control::addTarget(TargetAction action, unsigned events) {
  // A registration that could never fire, either an empty action or no event bits, is dropped.
  if (action.isEmpty() || events == 0) return;
  targets_.push_back({std::move(action), events});
}

void Control::removeTarget(const std::shared_ptr<Responder>& target, const std::string& name, unsigned events) {
  std::erase_if(targets_, [&](const Registered& r) {
    // A null target matches registrations whose target is gone or was never set. A real target
    // matches only registrations that were made with a target and still point to it.
    bool sameTarget = r.action.target.lock() == target && (!target || r.action.hasTarget);
    // An empty name matches every action. A registration goes if it shares any event bit with
    // `events`.
    return sameTarget && (name.empty() || r.action.name == name) && (r.events & events);
  });
}

void Control::sendActionsForControlEvents(unsigned events) {
  // Iterating over a copy keeps the loop valid while an action changes the registrations. Changes
  // take effect from the next send.
  auto targets = targets_;  // an action may add or remove others
  auto self = shared_from_this();
  for (const auto& r : targets) {
    if (r.events & events) r.action.send(self);
  }
}

bool Control::touchIsInside(const Touch& touch) const {
  // The bounds grow by kTouchSlop on every side, so a finger slightly outside still counts as
  // inside.
  return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(touch.locationInView(*this));
}

void Control::touchesBegan(const Touch& touch) {
  if (!enabled_) return;
  tracking_ = true;
  touchInside_ = true;
  setHighlighted(true);
  sendActionsForControlEvents(ControlEventTouchDown);
  // If the hook declines, later moves skip continueTracking and the end skips endTracking. The
  // highlight and the touch events still follow the finger.
  if (!beginTrackingWithTouch(touch)) tracking_ = false;
}

void Control::touchesMoved(const Touch& touch) {
  if (!enabled_) return;
  bool inside = touchIsInside(touch);
  // Enter and exit are sent only when the inside state flips. The inside or outside drag event is
  // sent on every move.
  if (inside != touchInside_) sendActionsForControlEvents(inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit);
  touchInside_ = inside;
  setHighlighted(inside);
  if (tracking_ && !continueTrackingWithTouch(touch)) tracking_ = false;
  sendActionsForControlEvents(inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside);
}

void Control::touchesEnded(const Touch& touch) {
  if (!enabled_) return;
  bool inside = touchIsInside(touch);
  if (tracking_) endTrackingWithTouch(touch);
  tracking_ = false;
  touchInside_ = false;
  setHighlighted(false);
  // When enabled, the primary action is folded into the same send as TouchUpInside, so targets of
  // either event hear it once.
  unsigned primary = sendsPrimaryActionOnTouchUpInside() ? ControlEventPrimaryActionTriggered : 0;
  sendActionsForControlEvents(inside ? ControlEventTouchUpInside | primary : ControlEventTouchUpOutside);
}

void Control::touchesCancelled(const Touch& touch) {
  // Unlike the other handlers, this one runs even when the control is disabled, so a cancelled
  // touch always clears the highlight and sends TouchCancel.
  if (tracking_) cancelTrackingWithTouch(touch);
  tracking_ = false;
  touchInside_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(ControlEventTouchCancel);
}

void Control::simulateTap() {
  // The bounds' centre, converted with a null target view.
  Point middle = convertPointToView({bounds().midX(), bounds().midY()}, nullptr);
  Touch touch{window(), sharedAs<View>(), middle};
  // Beginning and ending at the centre lands inside the bounds, so an enabled control sends
  // TouchDown and then TouchUpInside.
  touchesBegan(touch);
  touchesEnded(touch);
}

}  // namespace ui
