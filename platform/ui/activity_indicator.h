/*
 * Declares the indicator view. Its style picks a fixed size: 37 by 37 for Large and 20 by 20
 * otherwise. hidesWhenStopped_ and animating_ together decide its visibility, and style, color and
 * animating change through setProperty under their names.
 */
#pragma once
// A spinning activity indicator, medium or large, hidden while stopped when so asked.
#include <memory>

#include "platform/ui/view.h"

namespace ui {

enum class ActivityIndicatorStyle { Medium = 100, Large = 101 };

class ActivityIndicator : public View {
 public:
  static std::shared_ptr<ActivityIndicator> initWithStyle(ActivityIndicatorStyle style);
  explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::Medium);
  std::string className() const override { return "UIActivityIndicatorView"; }

  ActivityIndicatorStyle style() const { return style_; }
  void setStyle(ActivityIndicatorStyle style);
  const std::optional<Color>& color() const { return color_; }
  void setColor(std::optional<Color> color) { setProperty(color_, std::move(color), "color"); }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }

  // Any offered size is ignored; the indicator always fits its intrinsic size.
  Size sizeThatFits(Size) const override { return intrinsicContentSize(); }
  Size intrinsicContentSize() const override;

 private:
  ActivityIndicatorStyle style_;
  // Empty until setColor gives one.
  std::optional<Color> color_;
  // True by default, so a new indicator stays hidden until it starts.
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
};

}  // namespace ui
