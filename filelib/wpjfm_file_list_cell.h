#pragma once
// The library screen's row: a document record as its title line and file-name line (or the file name
// alone when the library shows file names only), greyed while the record's file is absent, white on
// a highlighted row or a row selected outside editing, and with yellow marks on every match of the
// search text while the list shows search results.
#include <memory>
#include <optional>
#include <string>

#include "filelib/wpjfm_file.h"
#include "platform/ui/attributed_string.h"
#include "platform/ui/image.h"
#include "platform/ui/table_view_cell.h"

class WPJFMFileListCell : public ui::TableViewCell {
 public:
  // Always the subtitle style, whatever style is asked for.
  WPJFMFileListCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
  std::string className() const override { return "WPJFMFileListCell"; }

  const std::shared_ptr<WPJFMFile>& file() const { return file_; }
  void setFile(std::shared_ptr<WPJFMFile> file);
  // The search text whose matches are marked; the list sets it only while it shows search results.
  const std::optional<std::string>& highlightedString() const { return highlightedString_; }
  void setHighlightedString(std::optional<std::string> text) { highlightedString_ = std::move(text); }
  bool showsImage() const { return showsImage_; }
  void setShowsImage(bool shows);
  // The picture of a record without one.
  const std::shared_ptr<ui::Image>& emptyImage() const { return emptyImage_; }
  void setEmptyImage(std::shared_ptr<ui::Image> image) { emptyImage_ = std::move(image); }

  // The plain lines built for the record.
  const ui::AttributedString& attributedText() const { return attributedText_; }
  const std::optional<ui::AttributedString>& attributedDetailText() const { return attributedDetailText_; }
  // Copies of the lines in white.
  ui::AttributedString highlightedAttributedText() const;
  std::optional<ui::AttributedString> highlightedAttributedDetailText() const;

  // The title line of a record and, unless file names only are shown, its file-name line.
  static ui::AttributedString attributedTitleForFile(const WPJFMFile& file, std::optional<ui::AttributedString>* detail);

  void setHighlighted(bool highlighted, bool animated) override;
  void setSelected(bool selected, bool animated) override;
  void prepareForReuse() override;

 private:
  // Highlighted, or selected outside editing.
  bool looksActive() const { return isHighlighted() || (isSelected() && !isEditing()); }
  void showLines(bool white);
  void updateImageForState();

  std::shared_ptr<WPJFMFile> file_;
  std::optional<std::string> highlightedString_;
  bool showsImage_ = false;
  std::shared_ptr<ui::Image> emptyImage_;
  ui::AttributedString attributedText_;
  std::optional<ui::AttributedString> attributedDetailText_;
};
