#pragma once
// A small four-frame spinner: three squares in a row that light up in turn, played over 0.9 s.
#include <memory>
#include <vector>

#include "platform/ui/image_view.h"

class WPJActivityIndicatorView : public ui::ImageView {
 public:
  static constexpr double kSide = 20;
  static constexpr double kCycle = 0.9;

  // The frames do not depend on the colour; it is kept for the owner's look.
  static std::shared_ptr<WPJActivityIndicatorView> initWithColor(const ui::Color& color);
  static std::shared_ptr<WPJActivityIndicatorView> activityIndicatorView();
  static std::vector<std::shared_ptr<ui::Image>> animationImagesWithColor(const ui::Color& color);

  WPJActivityIndicatorView();
  std::string className() const override { return "WPJActivityIndicatorView"; }
};
