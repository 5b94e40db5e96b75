#pragma once
// A row of the collection screen: the name on the left, the count on the right (the value-1 style,
// whatever style is asked for).
#include "platform/ui/table_view_cell.h"

class WPJFMCollectionCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "COLLECTION_CELLID";
  static constexpr double kSpacing = 10;

  WPJFMCollectionCell(ui::TableViewCellStyle, std::string reuseIdentifier)
      : TableViewCell(ui::TableViewCellStyle::Value1, std::move(reuseIdentifier)) {}
  std::string className() const override { return "WPJFMCollectionCell"; }

  // The count as wide as its text, 10 points from the content's right edge and centred vertically;
  // the name keeps its start and height and ends 10 points before the count.
  void layoutSubviews() override;
};
