#pragma once
// A row of the contents panel: the entry's title, indented by its depth, with a button before it that
// opens or closes the entry's branch (a dot for an entry without one), and the matches of a search
// text marked in yellow. Highlighted or selected, the title shows white.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/chm_toc_item.h"
#include "platform/ui/attributed_string.h"
#include "platform/ui/button.h"
#include "platform/ui/table_view_cell.h"

class CHMTOCCell;

class CHMTOCCellDelegate {
 public:
  virtual ~CHMTOCCellDelegate() = default;
  virtual void toggleButtonDidTapAtCell(CHMTOCCell& cell) = 0;
};

class CHMTOCCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "CHMTOCCELL";
  // Each level of depth indents by this much, and the first level too.
  static constexpr double kIndentationStep = 32;
  // Room beside and around the title in a row's measure.
  static constexpr double kTitlePadding = 20;
  static constexpr double kMinimumRowHeight = 44;
  // Deep entries are indented no further than leaves the title this wide.
  static constexpr double kMinimumTitleWidth = 100;

  CHMTOCCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
  std::string className() const override { return "CHMTOCCell"; }

  // The shared title attributes: the body text style's font, wrapping by words.
  static const ui::TextAttributes& titleAttributes();
  // How far an entry of the level is indented in a row of that width.
  static double indentationForLevel(std::uint64_t level, double width);
  // The row height the entry's title needs in a table of that width: at least 44.
  static double heightForTOCItem(const CHMTOCItem& item, double tableViewWidth);

  const std::shared_ptr<CHMTOCItem>& item() const { return item_; }
  void setItem(std::shared_ptr<CHMTOCItem> item) { setItem(std::move(item), std::nullopt); }
  // Shows the entry, with the matches of the search text marked when one is given.
  void setItem(std::shared_ptr<CHMTOCItem> item, const std::optional<std::string>& highlightedString);
  std::shared_ptr<CHMTOCCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<CHMTOCCellDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<ui::Button>& toggleButton() const { return toggleButton_; }
  // The title as it is without the white of a highlighted or selected row, while it shows white.
  const std::optional<ui::AttributedString>& originalAttrText() const { return originalAttrText_; }

  // The title text, with every match of the search text (ignoring case) on the system yellow; none
  // when the entry has no title.
  std::optional<ui::AttributedString> makeAttributedString(const std::optional<std::string>& searchText) const;
  // Chevron down for an open branch, right for a closed one, a grey dot for an entry without one.
  void updateToggleButton();
  void toggle(const std::shared_ptr<ui::ModelObject>& sender);

  void layoutSubviews() override;
  void setHighlighted(bool highlighted, bool animated) override;
  void setSelected(bool selected, bool animated) override;
  void prepareForReuse() override;

 private:
  void showTitle(const ui::AttributedString& title);
  static ui::AttributedString whiteCopy(const ui::AttributedString& text);

  std::shared_ptr<CHMTOCItem> item_;
  // The title shown carries search marks.
  bool showsMarks_ = false;
  std::weak_ptr<CHMTOCCellDelegate> delegate_;
  std::shared_ptr<ui::Button> toggleButton_;
  bool toggleTargetAdded_ = false;
  std::optional<ui::AttributedString> originalAttrText_;
};
