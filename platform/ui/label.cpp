#include "platform/ui/label.h"

#include <cmath>

namespace ui {

std::shared_ptr<Label> Label::initWithFrame(Rect frame) { return std::make_shared<Label>(frame); }

Label::Label(Rect frame) : View(frame), font_(Font::systemFontOfSize(17)) {
  setUserInteractionEnabled(false);
  setOpaque(false);
}

void Label::setText(std::string text) {
  AttributedString plain(std::move(text));
  if (plain == attributedText_) return;
  attributedText_ = std::move(plain);
  didChange("text");
  didChange("attributedText");
  setNeedsLayout();
}

void Label::setAttributedText(AttributedString text) {
  if (text == attributedText_) return;
  bool textChanged = text.string() != attributedText_.string();
  attributedText_ = std::move(text);
  if (textChanged) didChange("text");
  didChange("attributedText");
  setNeedsLayout();
}

void Label::setFont(std::shared_ptr<Font> font) {
  if (!font) font = Font::systemFontOfSize(17);
  setProperty(font_, std::move(font), "font");
}

void Label::setNumberOfLines(int lines) { setProperty(numberOfLines_, std::max(0, lines), "numberOfLines"); }

namespace {
// A label of more than one line wraps; its break mode only says how the last line ends.
LineBreakMode wrapping(LineBreakMode mode, int lines) {
  if (lines == 1) return mode;
  return mode == LineBreakMode::ByCharWrapping ? mode : LineBreakMode::ByWordWrapping;
}
}  // namespace

Size Label::sizeThatFits(Size size) const {
  double width = size.width > 0 && std::isfinite(size.width) ? size.width : 0;
  Size measured = TextMeasurer::current().sizeOfText(attributedText_, *font_, width, numberOfLines_,
                                                     wrapping(lineBreakMode_, numberOfLines_));
  return {std::ceil(measured.width), std::ceil(measured.height)};
}

Rect Label::textRectForBounds(const Rect& bounds, int lines) const {
  Size measured =
      TextMeasurer::current().sizeOfText(attributedText_, *font_, bounds.width(), lines, wrapping(lineBreakMode_, lines));
  double h = std::min(std::ceil(measured.height), bounds.height());
  return Rect::make(bounds.minX(), bounds.minY() + (bounds.height() - h) / 2, bounds.width(), h);
}

double Label::displayedFontSize() const {
  double size = font_->pointSize();
  if (!adjustsFontSize_ || minimumScaleFactor_ <= 0 || bounds().width() <= 0) return size;
  Size natural = TextMeasurer::current().sizeOfText(attributedText_, *font_, 0, 1, LineBreakMode::ByClipping);
  if (natural.width <= bounds().width()) return size;
  double scale = std::max(minimumScaleFactor_, bounds().width() / natural.width);
  return size * scale;
}

}  // namespace ui
