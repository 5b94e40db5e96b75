#pragma once
// A list the screen fills itself: the controller keeps its items sorted by a comparator and watches
// its own item list, so that every insertion or removal made through its operations shows in the
// table as an animated change, without the screen touching the table. Its one section exists while it
// has items: the first item arrives as a new section and the last one leaves with it. While search
// results are shown the table is left alone (a row the user deletes there leaves the results too); it
// reloads when the search ends.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "toolkit/table/wpj_sorted_items.h"
#include "toolkit/table/wpj_table_view_controller.h"

template <class Item>
class WPJKVOTableViewController : public WPJTableViewController<Item> {
 public:
  using typename WPJTableViewController<Item>::ItemPtr;
  using typename WPJTableViewController<Item>::Items;
  using Comparator = WPJSortComparator<Item>;
  static constexpr std::size_t kNotFound = std::numeric_limits<std::size_t>::max();

  static std::shared_ptr<WPJKVOTableViewController> initWithStyle(ui::TableViewStyle style) {
    return std::make_shared<WPJKVOTableViewController>(style);
  }
  explicit WPJKVOTableViewController(ui::TableViewStyle style, bool searchControllerEnabled = false)
      : WPJTableViewController<Item>(style, searchControllerEnabled) {}
  std::string className() const override { return "WPJKVOTableViewController"; }

  const Items& items() const { return items_; }
  // Raises NSInternalInconsistencyException while unset.
  const Comparator& sortComparator() const {
    if (!sortComparator_)
      throw base::Exception(ui::kInternalInconsistencyException, "You must override sortComparator in a subclass");
    return sortComparator_;
  }
  void setSortComparator(Comparator comparator) { sortComparator_ = std::move(comparator); }

  // Inserted where the comparator keeps the list sorted.
  void addRowItem(const ItemPtr& item) { insertObjectInItemsAtIndex(item, wpj_insertionIndex(items_, item, sortComparator())); }
  // Into an empty list the items arrive at once (one reload), else one by one.
  void addRowItems(Items items) {
    if (!items_.empty()) {
      for (const auto& item : items) addRowItem(item);
      return;
    }
    Items sorted = std::move(items);
    const Comparator& compare = sortComparator();
    std::stable_sort(sorted.begin(), sorted.end(), [&](const ItemPtr& a, const ItemPtr& b) { return compare(a, b) < 0; });
    setItems(std::move(sorted));
  }
  // The position of this very item (found among its equals by the comparator); kNotFound without it.
  std::size_t indexForRowItem(const ItemPtr& item) const {
    auto index = wpj_indexOfItem(items_, item, sortComparator());
    return index ? *index : kNotFound;
  }
  // Removes this very item, never another that merely compares equal to it.
  void deleteRowItem(const ItemPtr& item) {
    std::size_t index = indexForRowItem(item);
    if (index != kNotFound) deleteRowItemAtIndex(index);
  }
  void deleteRowItems(Items items) {  // a copy: the list given may be this one's own
    for (const auto& item : items) deleteRowItem(item);
  }
  void deleteRowItemAtIndex(std::size_t index) { removeObjectFromItemsAtIndex(index); }

  // --- the observed accessors of the item list
  std::size_t countOfItems() const { return items_.size(); }
  const ItemPtr& objectInItemsAtIndex(std::size_t index) const { return items_.at(index); }
  void insertObjectInItemsAtIndex(const ItemPtr& item, std::size_t index) {
    items_.insert(items_.begin() + static_cast<long>(std::min(index, items_.size())), item);
    itemsDidChange(WPJListChange::Insertion, std::min(index, items_.size() - 1));
  }
  void removeObjectFromItemsAtIndex(std::size_t index) {
    if (index >= items_.size()) return;
    items_.erase(items_.begin() + static_cast<long>(index));
    itemsDidChange(WPJListChange::Removal, index);
  }
  // A whole new list: the table reloads.
  void setItems(Items items) {
    items_ = std::move(items);
    itemsDidChange(WPJListChange::Replacement, 0);
  }

  // --- the base's hooks
  const Items& allRowItems() override { return items_; }
  ItemPtr rowItemAtIndexPath(const base::IndexPath& indexPath) override {
    if (this->asSearchResultsController()) return this->searchResultAtRow(indexPath.row());
    return indexPath.row() < items_.size() ? items_[indexPath.row()] : nullptr;
  }
  std::size_t numberOfSections() override { return items_.empty() ? 0 : 1; }
  void setShowsSectionIndexTitles(bool) override {
    throw base::Exception(ui::kInternalInconsistencyException,
                          "setShowsSectionIndexTitles: not supported, if you want multiple sections, you should use "
                          "WPJMultipleSectionsKVOTableViewController");
  }
  // A delete confirmed by the user removes the row's item.
  void tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView&, ui::TableViewCellEditingStyle style,
                                                    const base::IndexPath& indexPath) override {
    if (style != ui::TableViewCellEditingStyle::Delete) return;
    if (!this->asSearchResultsController()) {
      deleteRowItemAtIndex(indexPath.row());
      return;
    }
    // The row is a search result: its item leaves the list, and its row the results.
    ItemPtr item = rowItemAtIndexPath(indexPath);
    deleteRowItem(item);
    this->removeSearchResult(item);
  }

 private:
  void itemsDidChange(WPJListChange change, std::size_t index) {
    // The table shows search results, not the items: it reloads when the search ends.
    if (!this->isViewLoaded() || this->asSearchResultsController()) return;
    auto table = this->tableView();
    auto animation = ui::TableViewRowAnimation::Automatic;
    switch (change) {
      case WPJListChange::Insertion:
        if (items_.size() == 1) table->insertSections({0}, animation);
        else table->insertRowsAtIndexPaths({{0, index}}, animation);
        break;
      case WPJListChange::Removal:
        if (items_.empty()) table->deleteSections({0}, animation);
        else table->deleteRowsAtIndexPaths({{0, index}}, animation);
        break;
      case WPJListChange::Replacement:
        table->reloadData();
        break;
    }
  }

  Items items_;
  Comparator sortComparator_;
};
