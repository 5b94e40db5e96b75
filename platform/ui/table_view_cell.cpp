/*
 * Builds a table cell's subview tree for its style and lays it out across the row: the editing
 * control and indentation at the leading edge, then the image, the labels, and the accessory at
 * the trailing edge. Setters that change geometry request layout. layoutSubviews and sizeThatFits
 * share accessoryWidth, editingLeading and textLeading, so the measured height uses the same
 * horizontal budget the labels get.
 */
#include "platform/ui/table_view_cell.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/font.h"

namespace ui {

namespace {
// Used both at the leading edge of the text and as its trailing margin.
constexpr double kMargin = 16;
// Room above and below the text of a row sized by its content.
constexpr double kVerticalPadding = 11;
// Width reserved at the trailing edge for any accessory type other than None when no accessory
// view is set.
constexpr double kAccessoryWidth = 40;
// The width of the text column of the second value style.
constexpr double kValue2TitleWidth = 67;
}  // namespace

std::shared_ptr<TableViewCell> TableViewCell::initWithStyle(TableViewCellStyle style, std::string reuseIdentifier) {
  return std::make_shared<TableViewCell>(style, std::move(reuseIdentifier));
}

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect::make(0, 0, 320, kDefaultRowHeight)), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
  // Image view and text label are made in every style. The detail label is added only after the
  // switch, so the subview order is image, text, detail.
  contentView_ = View::initWithFrame(bounds());
  contentView_->setOpaque(false);
  addSubview(contentView_);
  imageView_ = std::make_shared<ImageView>();
  contentView_->addSubview(imageView_);
  textLabel_ = std::make_shared<Label>();
  textLabel_->setFont(Font::preferredFontForTextStyle(TextStyle::Body));
  contentView_->addSubview(textLabel_);
  switch (style_) {
    case TableViewCellStyle::Default:
      break;
    case TableViewCellStyle::Subtitle:
      detailTextLabel_ = std::make_shared<Label>();
      detailTextLabel_->setFont(Font::preferredFontForTextStyle(TextStyle::Subheadline));
      break;
    case TableViewCellStyle::Value1:
      detailTextLabel_ = std::make_shared<Label>();
      detailTextLabel_->setFont(Font::preferredFontForTextStyle(TextStyle::Body));
      detailTextLabel_->setTextColor(Color::secondaryLabelColor());
      detailTextLabel_->setTextAlignment(TextAlignment::Right);
      break;
    case TableViewCellStyle::Value2:
      // In this style the text label is the title column on the left, so it is right-aligned
      // against the detail text.
      textLabel_->setFont(Font::preferredFontForTextStyle(TextStyle::Footnote));
      textLabel_->setTextColor(Color::systemBlueColor());
      textLabel_->setTextAlignment(TextAlignment::Right);
      detailTextLabel_ = std::make_shared<Label>();
      detailTextLabel_->setFont(Font::preferredFontForTextStyle(TextStyle::Footnote));
      break;
  }
  if (detailTextLabel_) contentView_->addSubview(detailTextLabel_);
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
  // Layout is requested only when setProperty returns true.
  if (setProperty(accessoryType_, type, "accessoryType")) setNeedsLayout();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
  // Setting the same view again returns before any change notification or layout.
  if (accessoryView_ == view) return;
  // The old view is removed only if it is still this cell's subview, leaving it alone if it was
  // placed elsewhere.
  if (accessoryView_ && accessoryView_->superview().get() == this) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(view);
  // The accessory view is added to the cell itself, not the content view, so it sits outside the
  // content view's frame.
  if (accessoryView_) addSubview(accessoryView_);
  didChange("accessoryView");
  setNeedsLayout();
}

// The animated flag is ignored, and no layout is requested because selection does not change any
// frame.
void TableViewCell::setSelected(bool selected, bool animated) { setProperty(selected_, selected, "selected"); }

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
  setProperty(highlighted_, highlighted, "highlighted");
}

void TableViewCell::setEditing(bool editing, bool animated) {
  if (setProperty(editing_, editing, "editing")) setNeedsLayout();
}

void TableViewCell::setEditingStyle(TableViewCellEditingStyle style) {
  if (setProperty(editingStyle_, style, "editingStyle")) setNeedsLayout();
}

void TableViewCell::setIndentationLevel(long level) {
  if (setProperty(indentationLevel_, level, "indentationLevel")) setNeedsLayout();
}

void TableViewCell::setIndentationWidth(double width) {
  if (setProperty(indentationWidth_, width, "indentationWidth")) setNeedsLayout();
}

double TableViewCell::accessoryWidth() const {
  // While editing, the accessory gives way to the reorder control or to nothing. Otherwise an
  // accessory view takes its width plus the margin (30 wide gives 46).
  if (editing_) return showsReorderControl_ ? kReorderControlWidth : 0;
  if (accessoryView_) return accessoryView_->frame().width() + kMargin;
  return accessoryType_ == TableViewCellAccessoryType::None ? 0 : kAccessoryWidth;
}

double TableViewCell::editingLeading() const {
  // Only an editable row is indented by the editing control.
  return editing_ && editingStyle_ != TableViewCellEditingStyle::None ? kEditingControlWidth : 0;
}

double TableViewCell::textLeading() const {
  // For example, level 2 at width 10 with a 24-wide image gives 16 + 20 + 24 + 16 = 76.
  double leading = kMargin + static_cast<double>(indentationLevel_) * indentationWidth_;
  if (imageView_->image()) leading += imageView_->image()->size().width + kMargin;
  return leading;
}

void TableViewCell::layoutSubviews() {
  Rect b = bounds();
  double leading = editingLeading();
  double trailing = accessoryWidth();
  // The content view spans from the editing control to the accessory, and its width is clamped at
  // 0 on narrow cells.
  contentView_->setFrame(Rect::make(leading, 0, std::max(0.0, b.width() - leading - trailing), b.height()));
  if (accessoryView_) {
    Rect a = accessoryView_->frame();
    // The accessory view keeps its size and is placed against the cell's trailing margin, centered
    // vertically. It is hidden while editing, when accessoryWidth reserves room for the reorder
    // control instead.
    accessoryView_->setFrame(Rect::make(b.width() - kMargin - a.width(), (b.height() - a.height()) / 2, a.width(), a.height()));
    accessoryView_->setHidden(editing_);
  }

  Rect c = contentView_->bounds();
  double x = kMargin + static_cast<double>(indentationLevel_) * indentationWidth_;
  if (auto image = imageView_->image()) {
    Size s = image->size();
    imageView_->setFrame(Rect::make(x, (c.height() - s.height) / 2, s.width, s.height));
  } else {
    imageView_->setFrame({});
  }
  double textX = textLeading();
  // The text column's width, clamped at 0, ends one margin before the content view's trailing
  // edge.
  double width = std::max(0.0, c.width() - textX - kMargin);
  switch (style_) {
    case TableViewCellStyle::Default:
      textLabel_->setFrame(Rect::make(textX, 0, width, c.height()));
      break;
    case TableViewCellStyle::Subtitle: {
      // Both labels are measured at the column width and centered as one block, floored to a whole
      // point. An empty subtitle takes no height.
      double top = textLabel_->sizeThatFits({width, 0}).height;
      double bottom = detailTextLabel_->text().empty() ? 0 : detailTextLabel_->sizeThatFits({width, 0}).height;
      double y = std::floor((c.height() - top - bottom) / 2);
      textLabel_->setFrame(Rect::make(textX, y, width, top));
      detailTextLabel_->setFrame(Rect::make(textX, y + top, width, bottom));
      break;
    }
    case TableViewCellStyle::Value1: {
      // The detail label takes the width it reports for an empty size, capped at the column,
      // against the trailing edge. The title gets the rest less an 8-point gap, which is dropped
      // when the detail has no width: column 200 with detail 50 leaves 142.
      double detail = std::min(width, detailTextLabel_->sizeThatFits({}).width);
      detailTextLabel_->setFrame(Rect::make(c.width() - kMargin - detail, 0, detail, c.height()));
      textLabel_->setFrame(Rect::make(textX, 0, std::max(0.0, width - detail - (detail > 0 ? 8 : 0)), c.height()));
      break;
    }
    case TableViewCellStyle::Value2:
      // The title column has a fixed width, followed by a 6-point gap; the detail label takes what
      // remains, at least 0.
      textLabel_->setFrame(Rect::make(textX, 0, kValue2TitleWidth, c.height()));
      detailTextLabel_->setFrame(
          Rect::make(textX + kValue2TitleWidth + 6, 0, std::max(0.0, width - kValue2TitleWidth - 6), c.height()));
      break;
  }
}

Size TableViewCell::sizeThatFits(Size size) const {
  double leading = editingLeading();
  double content = std::max(0.0, size.width - leading - accessoryWidth());
  // The budget matches layoutSubviews, but is kept at least 1 so the labels are measured at a
  // positive width.
  double width = std::max(1.0, content - textLeading() - kMargin);
  double text = textLabel_->sizeThatFits({width, 0}).height;
  // Only the subtitle style stacks its detail label under the text; the other styles put it beside
  // the text, so it adds no height.
  if (style_ == TableViewCellStyle::Subtitle && !detailTextLabel_->text().empty())
    text += detailTextLabel_->sizeThatFits({width, 0}).height;
  double image = imageView_->image() ? imageView_->image()->size().height : 0;
  // The taller of text and image gets padding above and below, with a floor of the default row
  // height: 21 gives 43, which rounds up to 44, and 40 gives 62. The width passed in is returned
  // unchanged.
  return {size.width, std::max(kDefaultRowHeight, std::max(text, image) + 2 * kVerticalPadding)};
}

}  // namespace ui
