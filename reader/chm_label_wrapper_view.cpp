/*
 * Draws the quote's band as a filled outline, rebuilt from the current bounds whenever the colour
 * or the frame is set.
 */
#include "reader/chm_label_wrapper_view.h"

void CHMLabelWrapperView::setNonconfilct_tintColor(std::optional<ui::Color> color) {
  tintColor_ = std::move(color);
  redraw();
}

void CHMLabelWrapperView::setFrame(ui::Rect frame) {
  ShapeView::setFrame(frame);
  redraw();
}

ui::BezierPath CHMLabelWrapperView::outlineForSize(ui::Size size) {
  double w = size.width, h = size.height;
  ui::BezierPath path;
  path.moveToPoint({0, 0});
  path.addLineToPoint({w, 0});
  path.addLineToPoint({w, h - kToothSize});
  // The teeth, from the right edge leftwards, starting up.
  long points = static_cast<long>(w) / static_cast<long>(kToothSize) + 1;
  for (long i = 0; i < points; ++i) path.addLineToPoint({w - kToothSize * i, i % 2 == 0 ? h - kToothSize : h});
  path.addLineToPoint({0, h - kToothSize});
  path.closePath();
  return path;
}

void CHMLabelWrapperView::redraw() {
  setPath(outlineForSize(bounds().size));
  setFillColor(tintColor_.value_or(ui::Color::whiteColor()));
}
