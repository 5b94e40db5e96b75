#pragma once
// A list the screen fills itself, filed into sections as an address book is: each item goes into the
// section named by the collation title of one of its texts, the sections ordered by title and the
// items inside each by a comparator. The controller watches its sections and their items, so every
// insertion or removal made through its operations shows as an animated row or section change. While
// search results are shown the table is left alone (a row the user deletes there leaves the results
// too); it reloads when the search ends.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/collation.h"
#include "platform/base/error.h"
#include "toolkit/foundation/collation.h"
#include "toolkit/table/wpj_kvo_section.h"
#include "toolkit/table/wpj_table_view_controller.h"

template <class Item>
class WPJMultipleSectionsKVOTableViewController : public WPJTableViewController<Item> {
 public:
  using typename WPJTableViewController<Item>::ItemPtr;
  using typename WPJTableViewController<Item>::Items;
  using Section = WPJKVOSection<Item>;
  using SectionPtr = std::shared_ptr<Section>;
  using Comparator = WPJSortComparator<Item>;
  using RemovalBlock = std::function<void(const ItemPtr& item)>;

  static std::shared_ptr<WPJMultipleSectionsKVOTableViewController> initWithStyle(ui::TableViewStyle style) {
    return std::make_shared<WPJMultipleSectionsKVOTableViewController>(style);
  }
  explicit WPJMultipleSectionsKVOTableViewController(ui::TableViewStyle style, bool searchControllerEnabled = false)
      : WPJTableViewController<Item>(style, searchControllerEnabled) {
    this->setShowsSectionIndexTitles(true);
  }
  std::string className() const override { return "WPJMultipleSectionsKVOTableViewController"; }

  const std::vector<SectionPtr>& sections() const { return sections_; }

  // The key of an item's text that decides its section; raises while unset.
  const std::string& keyForStringToGetIndexTitle() const {
    if (!keyForStringToGetIndexTitle_) this->mustOverride("keyForStringToGetIndexTitle");
    return *keyForStringToGetIndexTitle_;
  }
  void setKeyForStringToGetIndexTitle(std::string key) { keyForStringToGetIndexTitle_ = std::move(key); }
  // Orders the items inside each section; raises while unset.
  const Comparator& sortComparator() const {
    if (!sortComparator_) this->mustOverride("sortComparator");
    return sortComparator_;
  }
  void setSortComparator(Comparator comparator) { sortComparator_ = std::move(comparator); }
  // Called with each item just before it leaves its section.
  const RemovalBlock& willRemoveRowItemBlcok() const { return willRemoveRowItemBlcok_; }
  void setWillRemoveRowItemBlcok(RemovalBlock block) { willRemoveRowItemBlcok_ = std::move(block); }

  // Files the item into the section of its title, made (in title order) when there is none yet.
  void addRowItem(const ItemPtr& item) {
    std::string title = titleOfItem(*item);
    SectionPtr section = sectionTitled(title);
    if (!section) {
      section = Section::init();
      section->setTitle(title);
      section->setKvoViewController(this->template sharedAs<WPJMultipleSectionsKVOTableViewController>());
      auto at = std::lower_bound(sections_.begin(), sections_.end(), title, [](const SectionPtr& s, const std::string& t) {
        return base::localizedCaseInsensitiveCompare(s->title(), t) < 0;
      });
      insertObjectInSectionsAtIndex(section, static_cast<std::size_t>(at - sections_.begin()));
    }
    section->addRowItem(item);
  }
  void addRowItems(Items items) {  // copies: the list given may be this one's own
    for (const auto& item : items) addRowItem(item);
  }
  // Where this very item is: in the section of its title, else (its title changed since) in any.
  std::optional<base::IndexPath> indexPathForRowItem(const ItemPtr& item) const {
    if (!item) return std::nullopt;
    std::string title = titleOfItem(*item);
    for (std::size_t s = 0; s < sections_.size(); ++s) {
      if (sections_[s]->title() != title) continue;
      if (auto row = wpj_indexOfItem(sections_[s]->items(), item, sortComparator())) return base::IndexPath{s, *row};
    }
    for (std::size_t s = 0; s < sections_.size(); ++s) {
      const Items& items = sections_[s]->items();
      if (auto found = std::find(items.begin(), items.end(), item); found != items.end())
        return base::IndexPath{s, static_cast<std::size_t>(found - items.begin())};
    }
    return std::nullopt;
  }
  void deleteRowItem(const ItemPtr& item) {
    if (auto path = indexPathForRowItem(item)) deleteRowItemAtIndexPath(*path);
  }
  void deleteRowItems(Items items) {
    for (const auto& item : items) deleteRowItem(item);
  }
  // Removes the row's item, and its section when that is then empty.
  void deleteRowItemAtIndexPath(const base::IndexPath& indexPath) {
    if (indexPath.section() >= sections_.size()) return;
    SectionPtr section = sections_[indexPath.section()];
    section->removeObjectFromItemsAtIndex(indexPath.row());
    if (section->countOfItems() == 0) removeObjectFromSectionsAtIndex(indexPath.section());
  }
  // Each section's rows go at once, then every section that became empty, at once.
  void deleteRowItemsAtIndexPaths(const std::vector<base::IndexPath>& indexPaths) {
    std::map<std::size_t, std::set<std::size_t>> rowsBySection;
    for (const auto& path : indexPaths)
      if (path.section() < sections_.size()) rowsBySection[path.section()].insert(path.row());
    std::set<std::size_t> emptied;
    for (const auto& [s, rows] : rowsBySection) {
      sections_[s]->removeItemsAtIndexes(rows);
      if (sections_[s]->countOfItems() == 0) emptied.insert(s);
    }
    if (!emptied.empty()) removeSectionsAtIndexes(emptied);
  }
  // Forgets every section without telling the table item by item, and reloads it.
  void reset() {
    sections_.clear();
    cache_.reset();
    if (this->isViewLoaded()) this->tableView()->reloadData();
  }

  // --- the base's hooks
  const Items& allRowItems() override {
    if (!cache_) {
      cache_.emplace();
      for (const auto& section : sections_) cache_->insert(cache_->end(), section->items().begin(), section->items().end());
    }
    return *cache_;
  }
  std::size_t numberOfSections() override { return sections_.size(); }
  std::size_t numberOfRowItemsForSection(std::size_t section) override {
    return section < sections_.size() ? sections_[section]->countOfItems() : 0;
  }
  const Items& rowItemsForSection(std::size_t section) const { return sections_.at(section)->items(); }
  ItemPtr rowItemAtIndexPath(const base::IndexPath& indexPath) override {
    if (this->asSearchResultsController()) return this->searchResultAtRow(indexPath.row());
    if (indexPath.section() >= sections_.size()) return nullptr;
    const Items& items = sections_[indexPath.section()]->items();
    return indexPath.row() < items.size() ? items[indexPath.row()] : nullptr;
  }
  // In the order given.
  Items rowItemsAtIndexPaths(const std::vector<base::IndexPath>& indexPaths) override {
    Items picked;
    for (const auto& path : indexPaths)
      if (auto item = rowItemAtIndexPath(path)) picked.push_back(item);
    return picked;
  }
  std::optional<std::string> sectionIndexTitleForSection(std::size_t section) override {
    if (section >= sections_.size()) return std::nullopt;
    return sections_[section]->title();
  }
  // A delete confirmed by the user removes the row's item.
  void tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView&, ui::TableViewCellEditingStyle style,
                                                    const base::IndexPath& indexPath) override {
    if (style != ui::TableViewCellEditingStyle::Delete) return;
    if (!this->asSearchResultsController()) {
      deleteRowItemAtIndexPath(indexPath);
      return;
    }
    ItemPtr item = rowItemAtIndexPath(indexPath);
    deleteRowItem(item);
    this->removeSearchResult(item);
  }

  // --- the observed accessors of the section list
  const SectionPtr& objectInSectionsAtIndex(std::size_t index) const { return sections_.at(index); }
  void insertObjectInSectionsAtIndex(const SectionPtr& section, std::size_t index) {
    index = std::min(index, sections_.size());
    sections_.insert(sections_.begin() + static_cast<long>(index), section);
    sectionsDidChange(WPJListChange::Insertion, {index});
  }
  void removeObjectFromSectionsAtIndex(std::size_t index) {
    if (index >= sections_.size()) return;
    sections_.erase(sections_.begin() + static_cast<long>(index));
    sectionsDidChange(WPJListChange::Removal, {index});
  }
  void removeSectionsAtIndexes(const std::set<std::size_t>& indexes) {
    std::set<std::size_t> removed;
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
      if (*it >= sections_.size()) continue;
      sections_.erase(sections_.begin() + static_cast<long>(*it));
      removed.insert(*it);
    }
    if (!removed.empty()) sectionsDidChange(WPJListChange::Removal, removed);
  }

 private:
  friend Section;

  std::string titleOfItem(const Item& item) const {
    base::Value value = this->valueForKeyPathOfRowItem(item, keyForStringToGetIndexTitle());
    return wpj_collationTitle(value.string() ? *value.string() : std::string());
  }
  SectionPtr sectionTitled(const std::string& title) const {
    for (const auto& section : sections_)
      if (section->title() == title) return section;
    return nullptr;
  }
  bool tableFollows() const { return this->isViewLoaded() && !this->asSearchResultsController(); }

  void sectionsDidChange(WPJListChange change, const std::set<std::size_t>& indexes) {
    cache_.reset();
    if (!tableFollows()) return;
    auto table = this->tableView();
    switch (change) {
      case WPJListChange::Insertion: table->insertSections(indexes, ui::TableViewRowAnimation::Automatic); break;
      case WPJListChange::Removal: table->deleteSections(indexes, ui::TableViewRowAnimation::Automatic); break;
      case WPJListChange::Replacement: table->reloadData(); break;
    }
  }
  // Told by a section of a change of its items.
  void sectionItemsDidChange(const Section& section, WPJListChange change, const std::set<std::size_t>& indexes) {
    cache_.reset();
    if (!tableFollows()) return;
    auto found = std::find_if(sections_.begin(), sections_.end(), [&](const SectionPtr& s) { return s.get() == &section; });
    if (found == sections_.end()) return;
    std::size_t s = static_cast<std::size_t>(found - sections_.begin());
    std::vector<base::IndexPath> paths;
    for (std::size_t row : indexes) paths.push_back({s, row});
    auto table = this->tableView();
    switch (change) {
      case WPJListChange::Insertion: table->insertRowsAtIndexPaths(paths, ui::TableViewRowAnimation::Automatic); break;
      case WPJListChange::Removal: table->deleteRowsAtIndexPaths(paths, ui::TableViewRowAnimation::Automatic); break;
      case WPJListChange::Replacement: table->reloadSections({s}, ui::TableViewRowAnimation::Automatic); break;
    }
  }
  void willRemoveItem(const ItemPtr& item) {
    if (willRemoveRowItemBlcok_) willRemoveRowItemBlcok_(item);
  }

  std::vector<SectionPtr> sections_;
  std::optional<Items> cache_;
  std::optional<std::string> keyForStringToGetIndexTitle_;
  Comparator sortComparator_;
  RemovalBlock willRemoveRowItemBlcok_;
};
