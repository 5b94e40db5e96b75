/*
 * Every switch starts at the fixed size whatever frame it is given. The on tint is optional, and
 * when it is empty no tint of its own is set. Both setters report their change under the
 * property's name.
 */
#pragma once
// An on/off switch; a tap flips it and sends a value change.
#include <memory>

#include "platform/ui/control.h"

namespace ui {

class Switch : public Control {
 public:
  static constexpr Size kSize{51, 31};
  explicit Switch(Rect frame = {});
  std::string className() const override { return "UISwitch"; }

  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false) { setProperty(on_, on, "on"); }
  const std::optional<Color>& onTintColor() const { return onTint_; }
  void setOnTintColor(std::optional<Color> color) { setProperty(onTint_, std::move(color), "onTintColor"); }

  Size sizeThatFits(Size size) const override;
  void endTrackingWithTouch(const Touch& touch) override;

 private:
  bool on_ = false;
  std::optional<Color> onTint_;
};

}  // namespace ui
