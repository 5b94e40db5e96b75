#pragma once
// The size a control needs as the presenter draws it. Without a measurer installed (the tests) each
// control answers by its own arithmetic; the program installs the presenter's, which measures the
// desktop widget that shows the control, so that a control sized to fit is never clipped.
#include <memory>
#include <optional>

#include "platform/ui/geometry.h"

namespace ui {

class View;

class ControlMeasurer {
 public:
  virtual ~ControlMeasurer() = default;
  // The size the control needs within `size`; none: the control's own arithmetic answers.
  virtual std::optional<Size> sizeThatFits(const View& control, Size size) = 0;

  // Main thread. What the installed measurer answers; none without one.
  static std::optional<Size> measure(const View& control, Size size);
  // None goes back to the controls' own arithmetic.
  static void setCurrent(std::shared_ptr<ControlMeasurer> measurer);
};

}  // namespace ui
