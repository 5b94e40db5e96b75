/*
 * Keeps the single installed measurer in a function-local static and hands each main-thread
 * measurement to it; with none installed, callers use their own arithmetic.
 */
#include "platform/ui/control_measurer.h"

#include "platform/dispatch/run_loop.h"

namespace ui {

namespace {
std::shared_ptr<ControlMeasurer>& installed() {
  // Being function-local, it exists on first use, whatever order other statics are initialised in.
  static std::shared_ptr<ControlMeasurer> measurer;
  return measurer;
}
}  // namespace

std::optional<Size> ControlMeasurer::measure(const View& control, Size size) {
  dispatch::checkMainThread("control measurement");
  auto& measurer = installed();
  return measurer ? measurer->sizeThatFits(control, size) : std::nullopt;
}

void ControlMeasurer::setCurrent(std::shared_ptr<ControlMeasurer> measurer) { installed() = std::move(measurer); }

}  // namespace ui
