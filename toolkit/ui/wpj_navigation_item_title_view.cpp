/*
 * Sizes a two-line navigation title to its bar and lays the lines out. Changing either label's
 * text calls sizeToFit, which takes the height of the nearest ancestor with a non-zero height
 * (kHeightWithoutBar without one) and asks for layout. layoutSubviews then picks the smaller fonts
 * below kLowBarHeight and stacks both lines, centred vertically.
 */
#include "toolkit/ui/wpj_navigation_item_title_view.h"

#include <cmath>

#include "platform/dispatch/run_loop.h"

std::shared_ptr<WPJNavigationItemTitleView> WPJNavigationItemTitleView::initWithFrame(ui::Rect frame) {
  return std::make_shared<WPJNavigationItemTitleView>(frame);
}

WPJNavigationItemTitleView::WPJNavigationItemTitleView(ui::Rect frame)
    : View(frame),
      textLabel_(std::make_shared<ui::Label>()),
      detailTextLabel_(std::make_shared<ui::Label>()),
      textLabelFont_(ui::Font::boldSystemFontOfSize(13)),
      detailTextLabelFont_(ui::Font::boldSystemFontOfSize(11)),
      textLabelFontLandscape_(ui::Font::boldSystemFontOfSize(11)),
      detailTextLabelFontLandscape_(ui::Font::boldSystemFontOfSize(9)) {
  textLabel_->setTextAlignment(ui::TextAlignment::Center);
  detailTextLabel_->setTextAlignment(ui::TextAlignment::Center);
  addSubview(textLabel_);
  addSubview(detailTextLabel_);
  // Members: the observations end with the view, before its labels go.
  textObservation_ = textLabel_->observe("text", [this] { sizeToFit(); });
  detailObservation_ = detailTextLabel_->observe("text", [this] { sizeToFit(); });
}

ui::Size WPJNavigationItemTitleView::sizeThatFits(ui::Size size) const {
  for (auto v = superview(); v; v = v->superview()) {
    if (v->bounds().height() != 0) return {size.width, v->bounds().height()};
  }
  return {size.width, kHeightWithoutBar};
}

void WPJNavigationItemTitleView::sizeToFit() {
  View::sizeToFit();
  setNeedsLayout();
}

void WPJNavigationItemTitleView::didMoveToSuperview() {
  if (superview()) sizeToFit();
}

void WPJNavigationItemTitleView::didMoveToWindow() {
  std::weak_ptr<View> weak = sharedAs<View>();
  // Resized on a later turn of the main run loop rather than at once; held weakly so a view
  // released meanwhile is skipped.
  dispatch::RunLoop::main().post([weak] {
    if (auto self = weak.lock()) self->sizeToFit();
  });
}

void WPJNavigationItemTitleView::layoutSubviews() {
  double W = bounds().width(), H = bounds().height();
  bool low = H < kLowBarHeight;
  textLabel_->setFont(low ? textLabelFontLandscape_ : textLabelFont_);
  detailTextLabel_->setFont(low ? detailTextLabelFontLandscape_ : detailTextLabelFont_);
  // A line is as high as its font reaches: the point size and the depth below the baseline.
  auto lineHeight = [&](const ui::Label& label) {
    if (label.text().empty()) return 0.0;
    double needed = label.sizeThatFits({W, H}).height;
    // Text that measures no height keeps that measured height. Otherwise, e.g., a 13 pt font whose
    // descender is −3 gives a 16 pt line.
    return needed > 0 ? label.font()->pointSize() - label.font()->descender() : needed;
  };
  double upper = lineHeight(*textLabel_), lower = lineHeight(*detailTextLabel_);
  // The pair is centred: with H 44 and lines of 16 and 14, the first line starts at ceil(7) = 7.
  textLabel_->setFrame(ui::Rect::make(0, std::ceil((H - (upper + lower)) * 0.5), W, upper).integral());
  double top = textLabel_->frame().maxY();
  // If the second line would reach the bottom, it is lifted so it ends 2 pt above it.
  if (top + lower >= H) top = H - lower - 2;
  detailTextLabel_->setFrame(ui::Rect::make(0, std::ceil(top), W, lower).integral());
}
