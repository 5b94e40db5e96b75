/*
 * Draws one library row: the record's title with its file name beneath it, or the file name alone
 * when the defaults ask for that, greyed when the file is missing from disk, with an optional
 * picture at the side. setFile builds both lines once and keeps them in attributedText_ and
 * attributedDetailText_. Highlight and selection redraw those kept lines in white, or with the
 * search matches marked, and swap the empty picture for a white copy.
 */
#include "filelib/wpjfm_file_list_cell.h"

#include "filelib/file_manager_defaults.h"
#include "toolkit/ui/attributed_string_extensions.h"

namespace {

ui::AttributedString line(const std::string& text, const ui::Color& color) {
  ui::TextAttributes attributes;
  attributes.foregroundColor = color;
  // Long names wrap at word boundaries instead of being cut off.
  attributes.paragraphStyle = ui::ParagraphStyle{ui::LineBreakMode::ByWordWrapping};
  return ui::AttributedString(text, attributes);
}

ui::AttributedString white(const ui::AttributedString& text) {
  ui::AttributedString copy = text;
  ui::TextAttributes attributes;
  attributes.foregroundColor = ui::Color::whiteColor();
  copy.addAttributes(attributes, {0, copy.length()});
  return copy;
}

}  // namespace

// The style passed in is ignored: every cell uses the subtitle style, with unlimited lines in both
// labels.
WPJFMFileListCell::WPJFMFileListCell(ui::TableViewCellStyle, std::string reuseIdentifier)
    : TableViewCell(ui::TableViewCellStyle::Subtitle, std::move(reuseIdentifier)) {
  textLabel()->setNumberOfLines(0);
  detailTextLabel()->setNumberOfLines(0);
  imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
}

ui::AttributedString WPJFMFileListCell::attributedTitleForFile(const WPJFMFile& file, std::optional<ui::AttributedString>* detail) {
  bool filenamesOnly = WPJFileManagerDefaults().showsFilenameOnly();
  bool absent = file.isAbsent();
  std::string filename = file.filename().value_or("");
  std::string title = filenamesOnly ? filename : file.title().value_or("");
  if (detail) {
    // In filename-only mode the detail line is cleared, so only one line shows.
    if (filenamesOnly) detail->reset();
    else *detail = line(filename, absent ? ui::Color::systemGray6Color() : ui::Color::systemGrayColor());
  }
  // The file name line and the title line get lighter greys when the file is missing from disk.
  return line(title, absent ? ui::Color::systemGray4Color() : ui::Color::labelColor());
}

ui::AttributedString WPJFMFileListCell::highlightedAttributedText() const { return white(attributedText_); }

std::optional<ui::AttributedString> WPJFMFileListCell::highlightedAttributedDetailText() const {
  if (!attributedDetailText_) return std::nullopt;
  return white(*attributedDetailText_);
}

void WPJFMFileListCell::setShowsImage(bool shows) {
  showsImage_ = shows;
  setNeedsLayout();
}

void WPJFMFileListCell::showLines(bool whiteLines) {
  textLabel()->setAttributedText(whiteLines ? highlightedAttributedText() : attributedText_);
  // With no detail line, the detail label is emptied rather than left showing an earlier row.
  if (!attributedDetailText_) {
    detailTextLabel()->setText("");
    return;
  }
  detailTextLabel()->setAttributedText(whiteLines ? *highlightedAttributedDetailText() : *attributedDetailText_);
}

void WPJFMFileListCell::setFile(std::shared_ptr<WPJFMFile> file) {
  file_ = std::move(file);
  // The old detail line is cleared first, so a reused cell never keeps the previous record's file
  // name.
  attributedDetailText_.reset();
  attributedText_ = file_ ? attributedTitleForFile(*file_, &attributedDetailText_) : ui::AttributedString();
  detailTextLabel()->setText("");
  showLines(looksActive());
  std::shared_ptr<ui::Image> image;
  if (showsImage_) {
    if (auto data = file_ ? file_->image() : std::nullopt) image = ui::Image::imageWithData(*data);
    // When the record has no picture, or its bytes cannot be decoded, the empty picture is shown
    // instead.
    if (!image) image = emptyImage_;
  }
  imageView()->setImage(image);
  setNeedsLayout();
}

void WPJFMFileListCell::updateImageForState() {
  // Only rows that show pictures, have a record without imageData, and have an empty picture are
  // changed here.
  if (!showsImage_ || !file_ || file_->imageData() || !emptyImage_) return;
  // A record without its own picture shows the empty one, white on an active row.
  if (isHighlighted() || isSelected())
    imageView()->setImage(emptyImage_->imageWithTintColor(ui::Color::whiteColor())->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysOriginal));
  else
    imageView()->setImage(emptyImage_);
}

void WPJFMFileListCell::setHighlighted(bool highlighted, bool animated) {
  TableViewCell::setHighlighted(highlighted, animated);
  updateImageForState();
  // A selected row keeps its selected look, so a change of highlight applies the selection again.
  if (isSelected()) {
    setSelected(true, animated);
    return;
  }
  if (highlighted) {
    showLines(true);
  } else if (highlightedString_) {
    // An unhighlighted row with a search string shows its lines with the matches marked.
    textLabel()->setAttributedText(wpj_attributedStringMarkingMatches(attributedText_, *highlightedString_));
    if (attributedDetailText_)
      detailTextLabel()->setAttributedText(wpj_attributedStringMarkingMatches(*attributedDetailText_, *highlightedString_));
  } else {
    showLines(false);
  }
}

void WPJFMFileListCell::setSelected(bool selected, bool animated) {
  TableViewCell::setSelected(selected, animated);
  updateImageForState();
  // Selected rows turn white only outside editing mode.
  showLines(selected && !isEditing());
}

void WPJFMFileListCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  ui::Rect f = frame();
  // The x origin is set back to 0 and the content view is unhidden before the cell is used for
  // another row.
  f.origin.x = 0;
  setFrame(f);
  contentView()->setHidden(false);
}
