/*
 * Lays out a contents row: the title is indented by the entry's depth, with the indentation
 * limited so that a deep entry keeps a minimum title width, and the toggle button sits just before
 * that indentation. setItem builds the title again only when the entry changes or search marks are
 * involved. layoutSubviews limits the indentation again once the real width is known. Highlighting
 * and selection show a white copy of the title and keep the original in originalAttrText_, which
 * comes back when the row is unhighlighted, deselected or reused.
 */
#include "reader/chm_toc_cell.h"

#include <algorithm>

#include "platform/ui/animation.h"
#include "platform/ui/font.h"
#include "platform/ui/text_measurer.h"
#include "toolkit/ui/attributed_string_extensions.h"

namespace {
// The toggle button reaches this far left of the title's indentation.
constexpr double kToggleButtonLead = 24;
constexpr double kToggleButtonWidth = 44;
}  // namespace

CHMTOCCell::CHMTOCCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
  // Zero lifts the line limit, so long titles wrap.
  textLabel()->setNumberOfLines(0);
  textLabel()->setBaselineAdjustment(ui::BaselineAdjustment::AlignCenters);
  toggleButton_ = ui::Button::buttonWithType(ui::ButtonType::System);
  contentView()->addSubview(toggleButton_);
}

const ui::TextAttributes& CHMTOCCell::titleAttributes() {
  static const ui::TextAttributes attributes = [] {
    ui::TextAttributes a;
    a.font = ui::Font::preferredFontForTextStyle(ui::TextStyle::Body);
    a.paragraphStyle = ui::ParagraphStyle{ui::LineBreakMode::ByWordWrapping};
    return a;
  }();
  return attributes;
}

double CHMTOCCell::indentationForLevel(std::uint64_t level, double width) {
  // Level 2 gives 2 × 32 + 32 = 96. In a 320-wide row the cap is max(32, 320 − 20 − 100) = 200, so
  // 96 stands, while level 10 (352) is cut to 200. In a 100-wide row the cap is 32.
  double indentation = static_cast<double>(level) * kIndentationStep + kIndentationStep;
  // Deep levels stop indenting where the title would get too narrow, so no width goes negative.
  double deepest = std::max(kIndentationStep, width - kTitlePadding - kMinimumTitleWidth);
  return std::min(indentation, deepest);
}

double CHMTOCCell::heightForTOCItem(const CHMTOCItem& item, double tableViewWidth) {
  // An untitled entry gets the minimum height of 44.
  if (!item.title()) return kMinimumRowHeight;
  const ui::TextAttributes& attributes = titleAttributes();
  // In a 320-wide table, level 0 leaves 320 − 32 − 20 = 268 for the title; the width never drops
  // below 1.
  double width = std::max(1.0, tableViewWidth - indentationForLevel(item.level(), tableViewWidth) - kTitlePadding);
  ui::Size size = ui::TextMeasurer::current().sizeOfText(ui::AttributedString(*item.title(), attributes), *attributes.font,
                                                         width, 0, ui::LineBreakMode::ByWordWrapping);
  // The measured height plus the padding sets the row height, but never below 44.
  return std::max(kMinimumRowHeight, size.height + kTitlePadding);
}

std::optional<ui::AttributedString> CHMTOCCell::makeAttributedString(const std::optional<std::string>& searchText) const {
  if (!item_ || !item_->title()) return std::nullopt;
  ui::AttributedString title(*item_->title(), titleAttributes());
  // An absent or empty search text gives the plain title.
  if (!searchText || searchText->empty()) return title;
  return wpj_attributedStringMarkingMatches(title, *searchText);
}

void CHMTOCCell::setItem(std::shared_ptr<CHMTOCItem> item, const std::optional<std::string>& highlightedString) {
  // The action is added only on the first setItem, so the button never gets it twice.
  if (!toggleTargetAdded_) {
    toggleButton_->addTarget(ui::TargetAction::member(sharedAs<CHMTOCCell>(), &CHMTOCCell::toggle), ui::ControlEventTouchUpInside);
    toggleTargetAdded_ = true;
  }
  bool marks = highlightedString && !highlightedString->empty();
  // The same entry without marks keeps its text; a title that carried marks is always built again,
  // so a reused row never shows the matches of an earlier search.
  if (item == item_ && !marks && !showsMarks_) return;
  // The new title and indentation appear without animation.
  ui::performWithoutAnimation([&] {
    item_ = std::move(item);
    showsMarks_ = marks;
    // One level times the computed width applies the whole indentation.
    setIndentationLevel(1);
    // The width here may not be final; layoutSubviews limits the indentation again.
    setIndentationWidth(indentationForLevel(item_ ? item_->level() : 0, bounds().width()));
    showTitle(makeAttributedString(highlightedString).value_or(ui::AttributedString()));
    setNeedsLayout();
  });
}

void CHMTOCCell::showTitle(const ui::AttributedString& title) {
  // While the row shows white, the new title is what comes back afterwards.
  if (originalAttrText_) {
    originalAttrText_ = title;
    textLabel()->setAttributedText(whiteCopy(title));
  } else {
    textLabel()->setAttributedText(title);
  }
}

void CHMTOCCell::updateToggleButton() {
  std::shared_ptr<ui::Image> image;
  if (item_ && item_->hasChildren()) {
    image = ui::Image::systemImageNamed(item_->isExpanded() ? "chevron.down" : "chevron.right");
  } else {
    ui::SymbolConfiguration small;
    small.scale = ui::SymbolConfiguration::Scale::Small;
    image = ui::Image::systemImageNamed("circle", small)
                ->imageWithTintColor(ui::Color::systemGrayColor())
                ->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysOriginal);
  }
  toggleButton_->setImage(image);
  // An indentation of 64 puts the button from x = 40 to x = 84, over the row's full height.
  toggleButton_->setFrame(
      ui::Rect::make(indentationWidth() - kToggleButtonLead, 0, kToggleButtonWidth, contentView()->bounds().height()));
}

void CHMTOCCell::toggle(const std::shared_ptr<ui::ModelObject>&) {
  // Without a delegate the tap does nothing.
  if (auto d = delegate()) d->toggleButtonDidTapAtCell(*this);
}

void CHMTOCCell::layoutSubviews() {
  ui::performWithoutAnimation([&] {
    // The width is known now: the indentation is clamped for it.
    double indentation = indentationForLevel(item_ ? item_->level() : 0, bounds().width());
    // The indentation is set only when the new width changes it.
    if (indentation != indentationWidth()) setIndentationWidth(indentation);
    TableViewCell::layoutSubviews();
    updateToggleButton();
  });
}

// --- highlighted and selected rows

ui::AttributedString CHMTOCCell::whiteCopy(const ui::AttributedString& text) {
  ui::AttributedString copy = text;
  ui::TextAttributes white;
  white.backgroundColor = ui::Color::clearColor();
  white.foregroundColor = ui::Color::whiteColor();
  // The whole text turns white on a clear ground, which also hides the yellow of any marks.
  copy.addAttributes(white, {0, copy.length()});
  return copy;
}

void CHMTOCCell::setHighlighted(bool highlighted, bool animated) {
  TableViewCell::setHighlighted(highlighted, animated);
  // With no selection style the title keeps its own colours.
  if (selectionStyle() == ui::TableViewCellSelectionStyle::None) return;
  if (highlighted) {
    originalAttrText_ = textLabel()->attributedText();
    textLabel()->setAttributedText(whiteCopy(*originalAttrText_));
  } else if (originalAttrText_) {
    textLabel()->setAttributedText(*originalAttrText_);
    originalAttrText_.reset();
  }
}

void CHMTOCCell::setSelected(bool selected, bool animated) {
  TableViewCell::setSelected(selected, animated);
  if (selectionStyle() == ui::TableViewCellSelectionStyle::None) return;
  if (selected) {
    // An original already kept by highlighting stays, so the white copy is never saved as the
    // original.
    if (!originalAttrText_) originalAttrText_ = textLabel()->attributedText();
    textLabel()->setAttributedText(whiteCopy(*originalAttrText_));
  } else if (originalAttrText_) {
    textLabel()->setAttributedText(*originalAttrText_);
    originalAttrText_.reset();
  }
}

void CHMTOCCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  // The row the cell shows next starts from its own title, not white.
  if (originalAttrText_) textLabel()->setAttributedText(*originalAttrText_);
  originalAttrText_.reset();
}
