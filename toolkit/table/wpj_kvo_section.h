#pragma once
// One section of a WPJMultipleSectionsKVOTableViewController: its collation title and its items,
// sorted by the controller's comparator. Every change of its items goes through its accessors, which
// tell the controller (and, before a removal, the controller's removal callback).
#include <algorithm>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "toolkit/table/wpj_sorted_items.h"

template <class Item>
class WPJMultipleSectionsKVOTableViewController;

template <class Item>
class WPJKVOSection : public std::enable_shared_from_this<WPJKVOSection<Item>> {
 public:
  using ItemPtr = std::shared_ptr<Item>;
  using Items = std::vector<ItemPtr>;
  using Controller = WPJMultipleSectionsKVOTableViewController<Item>;

  static std::shared_ptr<WPJKVOSection> init() { return std::make_shared<WPJKVOSection>(); }

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const Items& items() const { return items_; }
  std::shared_ptr<Controller> kvoViewController() const { return controller_.lock(); }
  void setKvoViewController(std::weak_ptr<Controller> controller) { controller_ = std::move(controller); }

  // Inserted where the controller's comparator keeps the section sorted.
  void addRowItem(const ItemPtr& item) {
    auto controller = kvoViewController();
    std::size_t at = controller ? wpj_insertionIndex(items_, item, controller->sortComparator()) : items_.size();
    insertObjectInItemsAtIndex(item, at);
  }

  // --- the observed accessors of the items
  std::size_t countOfItems() const { return items_.size(); }
  const ItemPtr& objectInItemsAtIndex(std::size_t index) const { return items_.at(index); }
  void insertObjectInItemsAtIndex(const ItemPtr& item, std::size_t index) {
    index = std::min(index, items_.size());
    items_.insert(items_.begin() + static_cast<long>(index), item);
    tell(WPJListChange::Insertion, {index});
  }
  void removeObjectFromItemsAtIndex(std::size_t index) {
    if (index >= items_.size()) return;
    if (auto controller = kvoViewController()) controller->willRemoveItem(items_[index]);
    items_.erase(items_.begin() + static_cast<long>(index));
    tell(WPJListChange::Removal, {index});
  }
  // The removal callback hears of each item in ascending order; then they all go at once.
  void removeItemsAtIndexes(const std::set<std::size_t>& indexes) {
    std::set<std::size_t> removed;
    auto controller = kvoViewController();
    for (std::size_t index : indexes)
      if (index < items_.size()) {
        if (controller) controller->willRemoveItem(items_[index]);
        removed.insert(index);
      }
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) items_.erase(items_.begin() + static_cast<long>(*it));
    if (!removed.empty()) tell(WPJListChange::Removal, removed);
  }
  // A whole new list: the controller reloads the section.
  void setItems(Items items) {
    items_ = std::move(items);
    tell(WPJListChange::Replacement, {});
  }

 private:
  void tell(WPJListChange change, const std::set<std::size_t>& indexes) {
    if (auto controller = kvoViewController()) controller->sectionItemsDidChange(*this, change, indexes);
  }

  std::string title_;
  Items items_;
  std::weak_ptr<Controller> controller_;
};
