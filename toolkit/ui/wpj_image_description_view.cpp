/*
 * Builds the description panel and sizes it. The text view sits kTextInset inside every edge over
 * a full-size black toolbar. sizeThatFits measures the text at the inset width and adds both
 * insets back, capped at the offered height.
 */
#include "toolkit/ui/wpj_image_description_view.h"

#include <algorithm>

std::shared_ptr<WPJImageDescriptionView> WPJImageDescriptionView::initWithFont(std::shared_ptr<ui::Font> font) {
  return std::make_shared<WPJImageDescriptionView>(std::move(font));
}

WPJImageDescriptionView::WPJImageDescriptionView(std::shared_ptr<ui::Font> font)
    : backdrop_(std::make_shared<ui::Toolbar>()), textView_(std::make_shared<WPJImageDescriptionTextView>()) {
  backdrop_->setBarStyle(ui::BarStyle::Black);
  textView_->setBackgroundColor(ui::Color::clearColor());
  textView_->setTextColor(ui::Color::whiteColor());
  // A null font falls back to the body text style.
  textView_->setFont(font ? std::move(font) : ui::Font::preferredFontForTextStyle(ui::TextStyle::Body));
  textView_->setEditable(false);
  textView_->setSelectable(false);
  textView_->setTextContainerInset({});
  addSubview(backdrop_);
  addSubview(textView_);
}

ui::Size WPJImageDescriptionView::sizeThatFits(ui::Size size) const {
  // E.g. offered 320×200 with text measuring 40 high at 310 wide, the result is 320×50. A width
  // under 10 measures at 0.
  double text = textView_->sizeThatFits({std::max(0.0, size.width - 2 * kTextInset), size.height}).height;
  return {size.width, std::min(text + 2 * kTextInset, size.height)};
}

void WPJImageDescriptionView::layoutSubviews() {
  backdrop_->setFrame({{0, 0}, bounds().size});
  textView_->setFrame(ui::Rect{{0, 0}, bounds().size}.insetBy(kTextInset, kTextInset));
}
