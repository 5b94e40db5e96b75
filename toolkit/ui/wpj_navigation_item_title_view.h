#pragma once
// The two-line title of a navigation bar: a title above a detail, both centred, in smaller fonts
// when the bar is low (under 44 pt). It sizes itself to its bar and never takes a touch.
#include <memory>

#include "platform/ui/font.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

class WPJNavigationItemTitleView : public ui::View {
 public:
  static constexpr double kLowBarHeight = 44;
  static constexpr double kHeightWithoutBar = 32;

  static std::shared_ptr<WPJNavigationItemTitleView> initWithFrame(ui::Rect frame);
  explicit WPJNavigationItemTitleView(ui::Rect frame = {});
  std::string className() const override { return "WPJNavigationItemTitleView"; }

  const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }
  const std::shared_ptr<ui::Label>& detailTextLabel() const { return detailTextLabel_; }

  // Fonts are stored and take effect at the next layout.
  const std::shared_ptr<ui::Font>& textLabelFont() const { return textLabelFont_; }
  void setTextLabelFont(std::shared_ptr<ui::Font> font) { textLabelFont_ = std::move(font); }
  const std::shared_ptr<ui::Font>& detailTextLabelFont() const { return detailTextLabelFont_; }
  void setDetailTextLabelFont(std::shared_ptr<ui::Font> font) { detailTextLabelFont_ = std::move(font); }
  const std::shared_ptr<ui::Font>& textLabelFontForPhoneLandscape() const { return textLabelFontLandscape_; }
  void setTextLabelFontForPhoneLandscape(std::shared_ptr<ui::Font> font) { textLabelFontLandscape_ = std::move(font); }
  const std::shared_ptr<ui::Font>& detailTextLabelFontForPhoneLandscape() const { return detailTextLabelFontLandscape_; }
  void setDetailTextLabelFontForPhoneLandscape(std::shared_ptr<ui::Font> font) {
    detailTextLabelFontLandscape_ = std::move(font);
  }

  // The width asked for, and the height of the nearest ancestor that has one (32 without any).
  ui::Size sizeThatFits(ui::Size size) const override;
  void sizeToFit() override;
  void didMoveToSuperview() override;
  void didMoveToWindow() override;
  // Touches on the title go to the bar; those beside it are not the title's (a bar item's).
  std::shared_ptr<ui::View> hitTest(ui::Point point) override { return pointInside(point) ? superview() : nullptr; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> textLabel_, detailTextLabel_;
  std::shared_ptr<ui::Font> textLabelFont_, detailTextLabelFont_, textLabelFontLandscape_, detailTextLabelFontLandscape_;
  ui::Observation textObservation_, detailObservation_;
};
