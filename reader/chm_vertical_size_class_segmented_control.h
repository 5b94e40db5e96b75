#pragma once
// A segmented control for the reading screen's bars that keeps a bar control's height in both bar
// heights: 26 pt centred in a low bar (under 44 pt), 32 pt in a tall one.
#include <memory>

#include "platform/ui/segmented_control.h"

class CHMVerticalSizeClassSegmentedControl : public ui::SegmentedControl {
 public:
  static constexpr double kLowBarHeight = 44;
  static constexpr double kLowHeight = 26;
  static constexpr double kTallHeight = 32;

  static std::shared_ptr<CHMVerticalSizeClassSegmentedControl> init() {
    return std::make_shared<CHMVerticalSizeClassSegmentedControl>();
  }
  std::string className() const override { return "CHMVerticalSizeClassSegmentedControl"; }

  // After its own layout: the reference height is the superview's when it is exactly 32 or 44,
  // otherwise the superview's superview's; x and width stay.
  void layoutSubviews() override;
};
