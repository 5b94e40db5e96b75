/*
 * Lays out the row after the base layout: the detail label is sized to its own text and pinned to
 * the right, and only then is the text label narrowed to end before it.
 */
#include "filelib/wpjfm_collection_cell.h"

#include <algorithm>

void WPJFMCollectionCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const ui::Rect content = contentView()->bounds();
  const auto& detail = detailTextLabel();
  const ui::Size size = detail->sizeThatFits({});
  const ui::Rect detailFrame =
      ui::Rect::make(content.maxX() - kSpacing - size.width, content.midY() - size.height / 2, size.width, size.height);
  detail->setFrame(detailFrame);
  const ui::Rect text = textLabel()->frame();
  // std::max keeps the width at zero, never negative, when the detail label reaches back past the
  // text's start.
  textLabel()->setFrame(ui::Rect::make(text.minX(), text.minY(), std::max(0.0, detailFrame.minX() - kSpacing - text.minX()),
                                       text.height()));
}
