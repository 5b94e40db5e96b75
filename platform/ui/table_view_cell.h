#pragma once
// One row of a table: a content view holding the text label, the detail label (value and subtitle
// styles only) and the image view, placed by the cell's style; an accessory (a standard mark or a view
// of its own); and the selected, highlighted and editing states that the table gives it.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace ui {

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark, DetailButton };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellEditingStyle { None, Delete, Insert };

class TableViewCell : public View {
 public:
  // What a table makes for a reuse identifier registered with a cell class.
  using Factory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;
  // A registered class is made in the default style, as the platform makes it.
  template <class Cell>
  static Factory factory() {
    return [](const std::string& reuseIdentifier) {
      return std::make_shared<Cell>(TableViewCellStyle::Default, reuseIdentifier);
    };
  }

  static std::shared_ptr<TableViewCell> initWithStyle(TableViewCellStyle style, std::string reuseIdentifier);
  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});
  std::string className() const override { return "UITableViewCell"; }

  TableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }

  const std::shared_ptr<View>& contentView() const { return contentView_; }
  const std::shared_ptr<Label>& textLabel() const { return textLabel_; }
  // None in the default style.
  const std::shared_ptr<Label>& detailTextLabel() const { return detailTextLabel_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

  TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessoryType type);
  // Shown instead of the accessory type's mark.
  const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> view);
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style) { setProperty(selectionStyle_, style, "selectionStyle"); }

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated);
  void setSelected(bool selected) { setSelected(selected, false); }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated);
  void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
  bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated);
  // The control the cell shows while editing (delete or insert), as the table's data source and
  // delegate decide for its row; none for a row that cannot be edited, which is not indented either.
  TableViewCellEditingStyle editingStyle() const { return editingStyle_; }
  void setEditingStyle(TableViewCellEditingStyle style);
  // The table shows the reorder control of a cell whose row can move while it is editing.
  bool showsReorderControl() const { return showsReorderControl_; }
  void setShowsReorderControl(bool shows) { setProperty(showsReorderControl_, shows, "showsReorderControl"); }

  long indentationLevel() const { return indentationLevel_; }
  void setIndentationLevel(long level);
  double indentationWidth() const { return indentationWidth_; }
  void setIndentationWidth(double width);
  EdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(EdgeInsets insets) { setProperty(separatorInset_, insets, "separatorInset"); }

  // Called by the table just before it hands out a cell again from its reuse pool.
  virtual void prepareForReuse() {}

  void layoutSubviews() override;
  // The height the content needs at the given width (rows sized by their content).
  Size sizeThatFits(Size size) const override;

  // The width the accessory (or, while editing, the reorder control) takes at the trailing edge.
  double accessoryWidth() const;
  // The width the editing control takes at the leading edge.
  double editingLeading() const;

  static constexpr double kDefaultRowHeight = 44;
  static constexpr double kEditingControlWidth = 38;
  static constexpr double kReorderControlWidth = 40;

 private:
  // Where the labels begin: the margin, the image and the indentation.
  double textLeading() const;

  TableViewCellStyle style_;
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_, detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
  std::shared_ptr<View> accessoryView_;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
  bool selected_ = false, highlighted_ = false, editing_ = false, showsReorderControl_ = false;
  TableViewCellEditingStyle editingStyle_ = TableViewCellEditingStyle::Delete;
  long indentationLevel_ = 0;
  double indentationWidth_ = 10;
  EdgeInsets separatorInset_{0, 16, 0, 0};
};

}  // namespace ui
