#pragma once
// A thin slider that stands in for a page's vertical scroll indicator: shown while the page is
// dragged and faded out a second after scrolling stops, thicker while its thumb is held, and taking
// touches only on its visible thumb so that everything else reaches the page below.
#include <memory>

#include "platform/dispatch/run_loop.h"
#include "platform/ui/slider.h"

class WPJScrollIndicatorSlider : public ui::Slider {
 public:
  static constexpr double kHeight = 22;
  static constexpr double kThinThickness = 2;
  static constexpr double kThickThickness = 8;
  static constexpr double kFadeDuration = 0.25;
  static constexpr double kHideDelay = 1;

  static std::shared_ptr<WPJScrollIndicatorSlider> initWithFrame(ui::Rect frame);
  explicit WPJScrollIndicatorSlider(ui::Rect frame = {});
  ~WPJScrollIndicatorSlider() override;
  std::string className() const override { return "WPJScrollIndicatorSlider"; }

  bool isTouching() const { return touching_; }
  double thumbWidth() const { return thumbWidth_; }
  void setThumbWidth(double width);
  const ui::Color& trackColor() const { return trackColor_; }
  void setTrackColor(ui::Color color);
  const ui::Color& thumbColor() const { return thumbColor_; }
  void setThumbColor(ui::Color color);
  // The thumb the last layout computed (where touches are taken).
  ui::Rect lastThumbRect() const { return currentThumbRect_; }
  // The thickness the track and thumb are drawn at now.
  double thickness() const { return thickness_; }

  // Cancel whatever show or hide is pending, then show: at once, or fading in on the next turn.
  void showAnimated(bool animated);
  // Cancel whatever is pending, then hide: at once, or fading out after 0 s or 1 s.
  void hideAnimated(bool animated, bool immediately);

  ui::Size sizeThatFits(ui::Size size) const override { return {size.width, kHeight}; }
  ui::Rect trackRectForBounds(const ui::Rect& bounds) const override;
  ui::Rect thumbRectForBounds(const ui::Rect& bounds, const ui::Rect& trackRect, double value) const override;
  ui::Rect minimumValueImageRectForBounds(const ui::Rect&) const override { return {}; }
  ui::Rect maximumValueImageRectForBounds(const ui::Rect&) const override { return {}; }
  std::shared_ptr<ui::View> hitTest(ui::Point point) override;
  void touchesMoved(const ui::Touch& touch) override;
  void layoutSubviews() override;

 private:
  void touchDown();
  void touchUp();
  void drawTrack(double thickness);
  void drawThumb(double thickness);
  void cancelPending();
  void fadeTo(double alpha);

  bool touching_ = false;
  double thumbWidth_ = 44;
  ui::Color trackColor_ = ui::Color::lightGrayColor().colorWithAlphaComponent(0.5);
  ui::Color thumbColor_ = ui::Color::darkGrayColor().colorWithAlphaComponent(0.75);
  mutable ui::Rect currentThumbRect_;
  double thickness_ = kThinThickness;
  dispatch::RunLoop::TimerId pending_ = 0;
};
