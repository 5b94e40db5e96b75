/*
 * Lays out a title-editor row so that its text field follows the text label and fills the rest of
 * the content width.
 */
#include "filelib/wpjfm_editor_cell.h"

#include <algorithm>
#include <cmath>

// The passed style is not used; the cell is always built with the Default style.
WPJFMEditorCell::WPJFMEditorCell(ui::TableViewCellStyle, std::string reuseIdentifier)
    : TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)), textField_(std::make_shared<ui::TextField>()) {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  textField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
  textField_->setEnablesReturnKeyAutomatically(true);
  contentView()->addSubview(textField_);
}

void WPJFMEditorCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const ui::Rect content = contentView()->bounds();
  const ui::Rect label = textLabel()->frame();
  // An empty label gets zero width. A label at x 15 with width 0 puts the field at 25.
  const double labelWidth = textLabel()->text().empty() ? 0 : textLabel()->sizeThatFits({}).width;
  textLabel()->setFrame(ui::Rect::make(label.minX(), label.minY(), labelWidth, label.height()));
  const double x = label.minX() + labelWidth + kSpacing;
  const double height = textField_->sizeThatFits({}).height;
  // ceil keeps the field on a whole point, and max prevents a negative width when the label is
  // wider than the content.
  textField_->setFrame(ui::Rect::make(x, std::ceil(content.midY() - height / 2), std::max(0.0, content.maxX() - kSpacing - x), height));
}
