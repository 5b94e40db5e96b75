/*
 * Declares a progress bar view whose two styles differ here only in the height it asks for. Style,
 * progress and the two optional tint colours go through setProperty under their property names,
 * and an empty optional means no tint set.
 */
#pragma once
// A bar showing progress from 0 to 1: the default style, or the thinner bar style that sits in a
// navigation bar or toolbar.
#include <memory>

#include "platform/ui/view.h"

namespace ui {

enum class ProgressViewStyle { Default, Bar };

class ProgressView : public View {
 public:
  // Heights returned by sizeThatFits: Size{300, 50} gives {300, 4} in the default style and {300,
  // 2.5} in the bar style.
  static constexpr double kHeight = 4;
  static constexpr double kBarHeight = 2.5;
  explicit ProgressView(Rect frame = {}) : View(frame) {}
  static std::shared_ptr<ProgressView> initWithProgressViewStyle(ProgressViewStyle style);
  std::string className() const override { return "UIProgressView"; }

  ProgressViewStyle progressViewStyle() const { return style_; }
  void setProgressViewStyle(ProgressViewStyle style) { setProperty(style_, style, "progressViewStyle"); }

  double progress() const { return progress_; }
  void setProgress(double progress, bool animated = false);
  const std::optional<Color>& progressTintColor() const { return progressTint_; }
  void setProgressTintColor(std::optional<Color> c) { setProperty(progressTint_, std::move(c), "progressTintColor"); }
  const std::optional<Color>& trackTintColor() const { return trackTint_; }
  void setTrackTintColor(std::optional<Color> c) { setProperty(trackTint_, std::move(c), "trackTintColor"); }

  // Keeps whatever width is offered and ignores the offered height.
  Size sizeThatFits(Size size) const override {
    return {size.width, style_ == ProgressViewStyle::Bar ? kBarHeight : kHeight};
  }

 private:
  ProgressViewStyle style_ = ProgressViewStyle::Default;
  double progress_ = 0;
  std::optional<Color> progressTint_, trackTint_;
};

}  // namespace ui
