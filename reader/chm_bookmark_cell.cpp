/*
 * Fills a subtitle-style row from a bookmark: the red symbol is set once in the constructor, and
 * each setBookmark replaces both texts.
 */
#include "reader/chm_bookmark_cell.h"

#include "toolkit/foundation/date_extensions.h"

CHMBookmarkCell::CHMBookmarkCell(ui::TableViewCellStyle, std::string reuseIdentifier)
    : TableViewCell(ui::TableViewCellStyle::Subtitle, std::move(reuseIdentifier)) {
  // The desktop's symbols are drawn in one colour, so the hierarchical red is the symbol's tint.
  ui::SymbolConfiguration size;
  size.pointSize = 32;
  imageView()->setImage(ui::Image::systemImageNamed("bookmark.square.fill", size)->imageWithTintColor(ui::Color::systemRedColor()));
  textLabel()->setLineBreakMode(ui::LineBreakMode::ByTruncatingTail);
}

void CHMBookmarkCell::setBookmark(std::shared_ptr<CHMBookmark> bookmark) {
  bookmark_ = std::move(bookmark);
  // A null bookmark or a missing field gives empty text, so a reused cell keeps no old values.
  textLabel()->setText(bookmark_ ? bookmark_->content().value_or("") : "");
  auto date = bookmark_ ? bookmark_->date() : std::nullopt;
  detailTextLabel()->setText(date ? wpj_stringFromDate(*date) : "");
}
