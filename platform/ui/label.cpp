#include "platform/ui/label.h"

#include <cmath>

namespace ui {

std::shared_ptr<Label> Label::initWithFrame(Rect frame) { return std::make_shared<Label>(frame); }

Label::Label(Rect frame) : TextHolder(17, frame) {
  setUserInteractionEnabled(false);
  setOpaque(false);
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
  // One line takes its whole text's width, whatever room is offered: a label sized to fit after its
  // text grew is not held to the width of its shorter text before.
  double width = numberOfLines_ != 1 && size.width > 0 && std::isfinite(size.width) ? size.width : 0;
  Size measured = TextMeasurer::current().sizeOfText(attributedText(), *font(), width, numberOfLines_,
                                                     wrapping(lineBreakMode_, numberOfLines_));
  return {std::ceil(measured.width), std::ceil(measured.height)};
}

Rect Label::textRectForBounds(const Rect& bounds, int lines) const {
  Size measured =
      TextMeasurer::current().sizeOfText(attributedText(), *font(), bounds.width(), lines, wrapping(lineBreakMode_, lines));
  double h = std::min(std::ceil(measured.height), bounds.height());
  return Rect::make(bounds.minX(), bounds.minY() + (bounds.height() - h) / 2, bounds.width(), h);
}

double Label::displayedFontSize() const {
  double size = font()->pointSize();
  if (!adjustsFontSize_ || minimumScaleFactor_ <= 0 || bounds().width() <= 0) return size;
  Size natural = TextMeasurer::current().sizeOfText(attributedText(), *font(), 0, 1, LineBreakMode::ByClipping);
  if (natural.width <= bounds().width()) return size;
  double scale = std::max(minimumScaleFactor_, bounds().width() / natural.width);
  return size * scale;
}

}  // namespace ui
