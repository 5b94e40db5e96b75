#pragma once
// A hit of the whole-book search: its summary on as many lines as it needs, the match on a pale
// yellow ground unless the row is highlighted or selected.
#include <optional>
#include <string>

#include "engine/chm_search_result.h"
#include "platform/ui/table_view_cell.h"

class CHMSearchCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "CHMSearchCellID";

  CHMSearchCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
  std::string className() const override { return "CHMSearchCell"; }

  // The shared ground of the match: the system yellow at half opacity.
  static const ui::Color& hitColor();

  const std::optional<CHMSearchResult>& searchResult() const { return searchResult_; }
  void setSearchResult(std::optional<CHMSearchResult> result);

  void setSelected(bool selected, bool animated) override;
  void setHighlighted(bool highlighted, bool animated) override;
  void prepareForReuse() override;

 private:
  void redraw();
  std::optional<CHMSearchResult> searchResult_;
};
