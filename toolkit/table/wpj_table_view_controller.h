#pragma once
// A table screen over a model of row items of one type: the subclass answers all its items (and, with
// sections of its own, the per-section hooks); the base answers the table from them, searches them on
// its queue and, while searching, answers the search results in their place.
#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "toolkit/table/wpj_table_view_controller_base.h"

template <class Item>
class WPJTableViewController : public WPJTableViewControllerBase {
 public:
  using ItemPtr = std::shared_ptr<Item>;
  using Items = std::vector<ItemPtr>;

  static std::shared_ptr<WPJTableViewController> initWithStyle(ui::TableViewStyle style, bool searchControllerEnabled = false) {
    return std::make_shared<WPJTableViewController>(style, searchControllerEnabled);
  }
  explicit WPJTableViewController(ui::TableViewStyle style, bool searchControllerEnabled = false)
      : WPJTableViewControllerBase(style, searchControllerEnabled) {}

  // The items that matched the last completed search; none when nothing matched or no search has
  // completed.
  const std::optional<Items>& searchResults() const { return searchResults_; }
  // Stores the results and reloads the table.
  void setSearchResults(std::optional<Items> results) {
    searchResults_ = std::move(results);
    if (isViewLoaded()) tableView()->reloadData();
  }

  // Every row item of the model, whether or not a search is shown (a search always filters the whole
  // list). Abstract.
  virtual const Items& allRowItems() { mustOverride("allRowItems"); }

  // While searching, the search result at the row; otherwise abstract with multiple sections, else the
  // item of allRowItems at the row. None for a row that does not exist.
  virtual ItemPtr rowItemAtIndexPath(const base::IndexPath& indexPath) {
    if (asSearchResultsController()) return searchResultAtRow(indexPath.row());
    if (hasMultipleSections()) mustOverride("rowItemAtIndexPath:");
    const Items& items = allRowItems();
    return indexPath.row() < items.size() ? items[indexPath.row()] : nullptr;
  }

  // The items at the rows, in ascending row order, each row once (while searching: the results').
  virtual Items rowItemsAtIndexPaths(const std::vector<base::IndexPath>& indexPaths) {
    std::set<std::size_t> rows;
    for (const auto& path : indexPaths) rows.insert(path.row());
    Items picked;
    if (asSearchResultsController()) {
      for (std::size_t row : rows)
        if (auto item = searchResultAtRow(row)) picked.push_back(item);
      return picked;
    }
    if (hasMultipleSections()) mustOverride("rowItemsAtIndexPaths:");
    const Items& items = allRowItems();
    for (std::size_t row : rows)
      if (row < items.size()) picked.push_back(items[row]);
    return picked;
  }

  // The value of the item for a searched key path (a null value: none). By default the item's own
  // valueForKey; abstract for items that have none.
  virtual base::Value valueForKeyPathOfRowItem(const Item& item, const std::string& keyPath) const {
    if constexpr (requires { base::Value(item.valueForKey(keyPath)); }) {
      return base::Value(item.valueForKey(keyPath));
    } else {
      mustOverride("valueForKeyPathOfRowItem:");
    }
  }

 protected:
  ItemPtr searchResultAtRow(std::size_t row) const {
    if (!searchResults_ || row >= searchResults_->size()) return nullptr;
    return (*searchResults_)[row];
  }
  // Drops an item from the shown search results (it left the list meanwhile) and its row from the table.
  void removeSearchResult(const ItemPtr& item) {
    if (!searchResults_) return;
    auto found = std::find(searchResults_->begin(), searchResults_->end(), item);
    if (found == searchResults_->end()) return;
    std::size_t row = static_cast<std::size_t>(found - searchResults_->begin());
    searchResults_->erase(found);
    if (searchResults_->empty()) {
      setSearchResults(std::nullopt);
    } else if (isViewLoaded()) {
      tableView()->deleteRowsAtIndexPaths({{0, row}}, ui::TableViewRowAnimation::Automatic);
    }
  }

  std::size_t allRowItemCount() override { return allRowItems().size(); }
  std::vector<ErasedItem> erasedAllRowItems() override {
    const Items& items = allRowItems();
    return {items.begin(), items.end()};
  }
  base::Value erasedValueForKeyPath(const ErasedItem& item, const std::string& keyPath) override {
    return valueForKeyPathOfRowItem(*std::static_pointer_cast<Item>(item), keyPath);
  }
  std::size_t searchResultCount() const override { return searchResults_ ? searchResults_->size() : 0; }
  bool hasSearchResults() const override { return searchResults_.has_value(); }
  void storeSearchResults(std::optional<std::vector<ErasedItem>> results) override {
    if (!results) {
      searchResults_.reset();
      return;
    }
    Items typed;
    typed.reserve(results->size());
    for (const auto& item : *results) typed.push_back(std::static_pointer_cast<Item>(item));
    searchResults_ = std::move(typed);
  }
  bool hasRowItemAtIndexPath(const base::IndexPath& indexPath) override { return rowItemAtIndexPath(indexPath) != nullptr; }

 private:
  std::optional<Items> searchResults_;
};
