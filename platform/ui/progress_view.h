#pragma once
// A bar showing progress from 0 to 1.
#include <memory>

#include "platform/ui/view.h"

namespace ui {

class ProgressView : public View {
 public:
  static constexpr double kHeight = 4;
  explicit ProgressView(Rect frame = {}) : View(frame) {}
  std::string className() const override { return "UIProgressView"; }

  double progress() const { return progress_; }
  void setProgress(double progress, bool animated = false);
  const std::optional<Color>& progressTintColor() const { return progressTint_; }
  void setProgressTintColor(std::optional<Color> c) { setProperty(progressTint_, std::move(c), "progressTintColor"); }
  const std::optional<Color>& trackTintColor() const { return trackTint_; }
  void setTrackTintColor(std::optional<Color> c) { setProperty(trackTint_, std::move(c), "trackTintColor"); }

  Size sizeThatFits(Size size) const override { return {size.width, kHeight}; }

 private:
  double progress_ = 0;
  std::optional<Color> progressTint_, trackTint_;
};

}  // namespace ui
