#pragma once
// A row of the title editor: one text field after the (usually empty) text label, with a clear button
// while editing and the return key offered only for a text. Rows are never selected.
#include <memory>

#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_field.h"

class WPJFMEditorCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "NEWTAGCELL";
  static constexpr double kSpacing = 10;

  // Always the default style.
  WPJFMEditorCell(ui::TableViewCellStyle, std::string reuseIdentifier);
  std::string className() const override { return "WPJFMEditorCell"; }

  const std::shared_ptr<ui::TextField>& textField() const { return textField_; }

  // The text label sized to its text; the field from 10 points after it to 10 points before the
  // content's right edge, as tall as it needs, centred vertically on a whole point.
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::TextField> textField_;
};
