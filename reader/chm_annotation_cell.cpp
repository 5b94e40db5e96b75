/*
 * A table cell that shows one annotation. A coloured band holds the quoted text on one truncated
 * line, the note wraps below it, and the date sits right-aligned at the bottom. setAnnotation
 * fills the labels and asks for layout. layoutForWidth works out every frame and the height from a
 * single width, so layoutSubviews and sizeThatFits share the same arithmetic.
 */
#include "reader/chm_annotation_cell.h"

#include <algorithm>

#include "platform/ui/font.h"
#include "toolkit/foundation/date_extensions.h"

CHMAnnotationCell::CHMAnnotationCell(ui::TableViewCellStyle, std::string reuseIdentifier)
    : TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
  setSeparatorInset({});
  auto body = ui::Font::preferredFontForTextStyle(ui::TextStyle::Body);
  annoView_ = std::make_shared<ui::View>();
  annoLabel_ = std::make_shared<ui::Label>();
  annoLabel_->setFont(body);
  annoLabel_->setNumberOfLines(1);
  annoLabel_->setLineBreakMode(ui::LineBreakMode::ByTruncatingTail);
  annoLabel_->setTextColor(ui::Color::colorWithHSBA(0, 0, 0.2));
  annoView_->addSubview(annoLabel_);
  noteLabel_ = std::make_shared<ui::Label>();
  noteLabel_->setNumberOfLines(0);
  noteLabel_->setLineBreakMode(ui::LineBreakMode::ByWordWrapping);
  dateLabel_ = std::make_shared<ui::Label>();
  dateLabel_->setTextAlignment(ui::TextAlignment::Right);
  contentView()->addSubview(annoView_);
  contentView()->addSubview(noteLabel_);
  contentView()->addSubview(dateLabel_);
}

void CHMAnnotationCell::setAnnotation(std::shared_ptr<CHMAnnotation> annotation) {
  annotation_ = std::move(annotation);
  // Underline annotations get a white band and an underlined quote; other types use their type's
  // colour. A null annotation gives empty texts and the colour of type 0.
  bool underline = annotation_ && annotation_->type() == CHMAnnotation::kUnderlineStyle;
  ui::TextAttributes attributes;
  if (underline) attributes.underlineStyle = ui::UnderlineStyle::Single;
  annoLabel_->setAttributedText(ui::AttributedString(annotation_ ? annotation_->content().value_or("") : "", attributes));
  // The band keeps the light colour in the dark appearance too.
  annoView_->setBackgroundColor(underline ? ui::Color::whiteColor()
                                          : CHMAnnotation::colorForType(annotation_ ? annotation_->type() : 0, false));
  noteLabel_->setText(annotation_ ? annotation_->note().value_or("") : "");
  auto date = annotation_ ? annotation_->date() : std::nullopt;
  dateLabel_->setText(date ? wpj_stringFromDate(*date) : "");
  setNeedsLayout();
}

CHMAnnotationCell::Layout CHMAnnotationCell::layoutForWidth(double width) const {
  ui::EdgeInsets margins = contentView()->layoutMargins();
  Layout layout;
  // The quote sits inside the layout margins. The band spans the full width and adds the top
  // margin both above and below the quote: a 20-point quote with an 8-point top margin gives a
  // 36-point band.
  double quoteWidth = std::max(0.0, width - margins.left - margins.right);
  double quoteHeight = annoLabel_->sizeThatFits({quoteWidth, 0}).height;
  layout.quote = ui::Rect::make(margins.left, margins.top, quoteWidth, quoteHeight);
  layout.band = ui::Rect::make(0, 0, width, quoteHeight + 2 * margins.top);
  // Note and date are inset by kStandardSpacing on each side and stacked with that spacing between
  // them. A width narrower than two spacings is clamped to zero.
  double inner = std::max(0.0, width - 2 * kStandardSpacing);
  double noteHeight = noteLabel_->sizeThatFits({inner, 0}).height;
  layout.note = ui::Rect::make(kStandardSpacing, layout.band.maxY() + kStandardSpacing, inner, noteHeight);
  double dateHeight = dateLabel_->sizeThatFits({inner, 0}).height;
  layout.date = ui::Rect::make(kStandardSpacing, layout.note.maxY() + kStandardSpacing, inner, dateHeight);
  // The cell ends one spacing below the date.
  layout.height = layout.date.maxY() + kStandardSpacing;
  return layout;
}

void CHMAnnotationCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  Layout layout = layoutForWidth(contentView()->bounds().width());
  annoView_->setFrame(layout.band);
  annoLabel_->setFrame(layout.quote);
  noteLabel_->setFrame(layout.note);
  dateLabel_->setFrame(layout.date);
}

ui::Size CHMAnnotationCell::sizeThatFits(ui::Size size) const {
  // The table asks with the cell's full width. The editing control's width and the accessory's
  // width are taken off first, so the height matches the content-view width that layoutSubviews
  // uses.
  double content = std::max(0.0, size.width - editingLeading() - accessoryWidth());
  return {size.width, layoutForWidth(content).height};
}
