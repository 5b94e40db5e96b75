/*
 * Draws a search hit's summary in the cell's label, cut at the tail when too long, and puts the
 * shared hit colour behind the matched range while the row is neither highlighted nor selected.
 * Setting the result, the selection or the highlight each redraws, so the mark follows the row's
 * state.
 */
#include "reader/chm_search_cell.h"

namespace {

const ui::TextAttributes& summaryAttributes() {
  static const ui::TextAttributes attributes = [] {
    ui::TextAttributes a;
    a.paragraphStyle = ui::ParagraphStyle{ui::LineBreakMode::ByTruncatingTail};
    return a;
  }();
  return attributes;
}

}  // namespace

CHMSearchCell::CHMSearchCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
  // Zero lifts the line limit, so the summary wraps onto as many lines as it needs.
  textLabel()->setNumberOfLines(0);
}

const ui::Color& CHMSearchCell::hitColor() {
  static const ui::Color color = ui::Color::systemYellowColor().colorWithAlphaComponent(0.5);
  return color;
}

void CHMSearchCell::setSearchResult(std::optional<CHMSearchResult> result) {
  searchResult_ = std::move(result);
  redraw();
}

void CHMSearchCell::setSelected(bool selected, bool animated) {
  TableViewCell::setSelected(selected, animated);
  redraw();
}

void CHMSearchCell::setHighlighted(bool highlighted, bool animated) {
  TableViewCell::setHighlighted(highlighted, animated);
  redraw();
}

void CHMSearchCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  searchResult_.reset();
}

void CHMSearchCell::redraw() {
  // With no result, as after prepareForReuse, the label keeps whatever it showed last.
  if (!searchResult_) return;
  ui::AttributedString text(searchResult_->summary, summaryAttributes());
  // The yellow ground is added only while the row is neither highlighted nor selected.
  if (!isHighlighted() && !isSelected()) {
    ui::TextAttributes hit;
    hit.backgroundColor = hitColor();
    const base::Range& range = searchResult_->termRangeInSummary;
    // The range's location and length become unsigned sizes; location 12 and length 5 mark
    // characters 12 through 16.
    text.addAttributes(hit, {static_cast<std::size_t>(range.location), static_cast<std::size_t>(range.length)});
  }
  textLabel()->setAttributedText(text);
}
