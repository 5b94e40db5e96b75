#pragma once
// A row of the notes list: the marked text in a band of the highlight's colour (underlined on white
// for the underline style), and under it the note and the creation date. Rows are as tall as their
// note needs.
#include <memory>

#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"
#include "reader/chm_records.h"

class CHMAnnotationCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "HIGHLIGHTCELL";
  // The platform's standard spacing between the note, the date and the content view's edges.
  static constexpr double kStandardSpacing = 8;

  CHMAnnotationCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
  std::string className() const override { return "CHMAnnotationCell"; }

  const std::shared_ptr<CHMAnnotation>& annotation() const { return annotation_; }
  void setAnnotation(std::shared_ptr<CHMAnnotation> annotation);

  const std::shared_ptr<ui::View>& annoView() const { return annoView_; }
  const std::shared_ptr<ui::Label>& annoLabel() const { return annoLabel_; }
  const std::shared_ptr<ui::Label>& noteLabel() const { return noteLabel_; }
  const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }

  void layoutSubviews() override;
  ui::Size sizeThatFits(ui::Size size) const override;

 private:
  // The frames of the band, the note and the date in a content view of that width, and the height
  // the row needs.
  struct Layout {
    ui::Rect band, quote, note, date;
    double height = 0;
  };
  Layout layoutForWidth(double width) const;

  std::shared_ptr<CHMAnnotation> annotation_;
  std::shared_ptr<ui::View> annoView_;
  std::shared_ptr<ui::Label> annoLabel_, noteLabel_, dateLabel_;
};
