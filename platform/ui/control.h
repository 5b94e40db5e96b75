#pragma once
// A view the user operates: enabled, selected and highlighted states, touch tracking turned into
// control events (touch down, dragged inside or outside, up inside or outside, cancelled, value
// changed), and target–action for those events.
#include <memory>
#include <vector>

#include "platform/ui/target_action.h"
#include "platform/ui/view.h"

namespace ui {

enum ControlEvents : unsigned {
  ControlEventTouchDown = 1u << 0,
  ControlEventTouchDownRepeat = 1u << 1,
  ControlEventTouchDragInside = 1u << 2,
  ControlEventTouchDragOutside = 1u << 3,
  ControlEventTouchDragEnter = 1u << 4,
  ControlEventTouchDragExit = 1u << 5,
  ControlEventTouchUpInside = 1u << 6,
  ControlEventTouchUpOutside = 1u << 7,
  ControlEventTouchCancel = 1u << 8,
  ControlEventValueChanged = 1u << 12,
  ControlEventPrimaryActionTriggered = 1u << 13,
  ControlEventEditingDidBegin = 1u << 16,
  ControlEventEditingChanged = 1u << 17,
  ControlEventEditingDidEnd = 1u << 18,
  ControlEventEditingDidEndOnExit = 1u << 19,
  ControlEventAllTouchEvents = 0x0FFFu,
  ControlEventAllEvents = 0xFFFFFFFFu,
};

enum ControlState : unsigned {
  ControlStateNormal = 0,
  ControlStateHighlighted = 1u << 0,
  ControlStateDisabled = 1u << 1,
  ControlStateSelected = 1u << 2,
};

class Control : public View {
 public:
  // A touch lifted this far outside the bounds still counts as inside, as on the platform.
  static constexpr double kTouchSlop = 70;

  using View::View;
  std::string className() const override { return "UIControl"; }

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  unsigned state() const;
  bool isTracking() const { return tracking_; }
  bool isTouchInside() const { return touchInside_; }

  // Adds what runs for the events (any of them).
  void addTarget(TargetAction action, unsigned events);
  // Removes the named actions of the target for the events (an empty name: all of the target's).
  void removeTarget(const std::shared_ptr<Responder>& target, const std::string& name, unsigned events);
  void removeAllTargets() { targets_.clear(); }
  // Sends every action registered for any of the events, in the order they were added.
  void sendActionsForControlEvents(unsigned events);

  // Tracking, overridable by controls with their own handling; false stops tracking.
  virtual bool beginTrackingWithTouch(const Touch& touch) { return true; }
  virtual bool continueTrackingWithTouch(const Touch& touch) { return true; }
  virtual void endTrackingWithTouch(const Touch& touch) {}
  virtual void cancelTrackingWithTouch(const Touch& touch) {}

  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;

  // Buttons: a touch lifted inside also triggers the primary action.
  virtual bool sendsPrimaryActionOnTouchUpInside() const { return false; }

  // A tap in the middle of the control, without hit testing (tests and accessibility).
  void simulateTap();

 protected:
  bool touchIsInside(const Touch& touch) const;

 private:
  struct Registered {
    TargetAction action;
    unsigned events;
  };
  std::vector<Registered> targets_;
  bool enabled_ = true, selected_ = false, highlighted_ = false;
  bool tracking_ = false, touchInside_ = false;
};

}  // namespace ui
