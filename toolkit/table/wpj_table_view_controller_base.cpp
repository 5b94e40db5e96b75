/*
 * Does the table work for typed subclasses through erased hooks that answer item counts, item
 * snapshots, key-path values and stored results. Each change of search text cancels queued
 * searches, snapshots every item and its searched values on the main thread, and queues one
 * WPJSearchFilterOperation on a queue that runs one operation at a time. Its positions return to
 * the main thread, where only the current operation's answer is mapped back to snapshot items.
 * While asSearchResultsController_ is set, the table shows the results in at most one section,
 * with no headers or index. Counting sections also adds or removes the empty placeholder.
 */
#include "toolkit/table/wpj_table_view_controller_base.h"

#include <algorithm>

#include "platform/base/error.h"
#include "platform/base/text_find.h"
#include "platform/dispatch/queue.h"
#include "platform/ui/navigation_item.h"
#include "toolkit/foundation/collation.h"
#include "toolkit/foundation/string_extensions.h"
#include "toolkit/ui/view_controller_extensions.h"

WPJTableViewControllerBase::WPJTableViewControllerBase(ui::TableViewStyle style, bool searchControllerEnabled)
    : TableViewController(style),
      searchControllerEnabled_(searchControllerEnabled),
      reusableCellClass_(ui::TableViewCell::factory<ui::TableViewCell>()),
      reusableCellIdentifier_(wpj_UUIDString()) {
  if (searchControllerEnabled_) {
    setDefinesPresentationContext(true);
    searchQueue_ = dispatch::OperationQueue::create("WPJTableViewController search");
    // One operation at a time makes searches run in the order they were queued.
    searchQueue_->setMaxConcurrentOperationCount(1);
  }
}

WPJTableViewControllerBase::~WPJTableViewControllerBase() {
  // Queued searches are cancelled; their handlers hold this controller only weakly.
  if (searchQueue_) searchQueue_->cancelAllOperations();
  currentSearchItems_.clear();
}

void WPJTableViewControllerBase::mustOverride(const std::string& operation) const {
  throw base::Exception(ui::kInternalInconsistencyException,
                        "You must override " + operation + " in this subclass: " + className());
}

// --- set-up

void WPJTableViewControllerBase::setKeyPathsToSearch(std::vector<std::string> keyPaths) {
  // Drops repeated key paths and keeps each first occurrence in order, so [name, email, name]
  // becomes [name, email] and no column is filtered twice.
  std::vector<std::string> unique;
  for (auto& keyPath : keyPaths)
    if (std::find(unique.begin(), unique.end(), keyPath) == unique.end()) unique.push_back(std::move(keyPath));
  keyPathsToSearch_ = std::move(unique);
}

std::vector<std::string> WPJTableViewControllerBase::keyPathsToSearch() const {
  // Throws until setKeyPathsToSearch has been called.
  if (!keyPathsToSearch_) mustOverride("keyPathsToSearch");
  return *keyPathsToSearch_;
}

void WPJTableViewControllerBase::setHasMultipleSections(bool multiple) {
  // The index needs sections, so turning them off is refused while it shows; turning the index on
  // also turns sections on.
  if (!multiple && showsSectionIndexTitles_)
    throw base::Exception(ui::kInternalInconsistencyException,
                          "You can not disable hasMultipleSections when showsSectionIndexTitles is YES");
  hasMultipleSections_ = multiple;
}

void WPJTableViewControllerBase::setShowsSectionIndexTitles(bool shows) {
  showsSectionIndexTitles_ = shows;
  if (shows) {
    // Index 0 is the search symbol, so collation title k sits at index k + 1.
    sectionIndexTitles_ = {ui::TableView::kIndexSearch};
    const auto& titles = wpj_collationSectionTitles();
    sectionIndexTitles_.insert(sectionIndexTitles_.end(), titles.begin(), titles.end());
    hasMultipleSections_ = true;
  } else {
    // Turning the index off leaves hasMultipleSections_ as it was.
    sectionIndexTitles_.clear();
  }
  if (isViewLoaded()) tableView()->reloadSectionIndexTitles();
}

void WPJTableViewControllerBase::loadView() {
  TableViewController::loadView();
  auto table = tableView();
  table->registerCellClass(reusableCellClass_, reusableCellIdentifier_);
  if (!searchControllerEnabled_) return;
  // The results show in this same table.
  searchController_ = ui::SearchController::initWithSearchResultsController(nullptr);
  searchController_->setObscuresBackgroundDuringPresentation(false);
  // This controller itself receives text changes and the dismissal.
  auto self = sharedAs<WPJTableViewControllerBase>();
  searchController_->setSearchResultsUpdater(std::static_pointer_cast<ui::SearchResultsUpdating>(self));
  searchController_->setDelegate(std::static_pointer_cast<ui::SearchControllerDelegate>(self));
  navigationItem()->setSearchController(searchController_);
  navigationItem()->setHidesSearchBarWhenScrolling(true);
}

std::shared_ptr<ui::TableViewCell> WPJTableViewControllerBase::reusableCellForIndexPath(const base::IndexPath& indexPath) {
  return tableView()->dequeueReusableCellWithIdentifierForIndexPath(reusableCellIdentifier_, indexPath);
}

// --- hooks

std::size_t WPJTableViewControllerBase::numberOfSections() { mustOverride("numberOfSections"); }

std::size_t WPJTableViewControllerBase::numberOfRowItemsForSection(std::size_t) {
  // With one section all items are its rows; with multiple sections a subclass must answer.
  if (hasMultipleSections_) mustOverride("numberOfRowItemsForSection:");
  return allRowItemCount();
}

std::optional<std::string> WPJTableViewControllerBase::sectionIndexTitleForSection(std::size_t) {
  mustOverride("sectionIndexTitleForSection:");
}

std::optional<std::string> WPJTableViewControllerBase::sectionTitleForSection(std::size_t section) {
  // In search mode, or without the index, sections have no title; otherwise a section's title is
  // its index title.
  if (asSearchResultsController_ || !showsSectionIndexTitles_) return std::nullopt;
  return sectionIndexTitleForSection(section);
}

WPJTableViewControllerBase::FilterBlock WPJTableViewControllerBase::searchDisplayControllerFilterBlockForKey(const std::string&) {
  // The finder is made once per operation: the block runs only on that operation's queue.
  struct Finder {
    std::string text;
    std::optional<base::TextFinder> finder;
  };
  auto cache = std::make_shared<Finder>();
  return [cache](const base::Value& value, const std::string& searchText) {
    const std::string* text = value.string();
    if (!text) return false;
    // Rebuilt only when the text differs from the cached one, so one scan builds it once for all
    // its values.
    if (!cache->finder || cache->text != searchText) {
      cache->text = searchText;
      cache->finder.emplace(searchText);
    }
    // An empty finder matches nothing.
    return !cache->finder->isEmpty() && !cache->finder->rangesIn(*text).empty();
  };
}

// --- the table's answers

std::size_t WPJTableViewControllerBase::numberOfSectionsInTableView(ui::TableView&) {
  // Search mode shows one section while results exist and none otherwise, and it leaves the
  // placeholder alone.
  if (asSearchResultsController_) return hasSearchResults() ? 1 : 0;
  std::size_t count = numberOfSections();
  // Empty means no sections, or a single section without rows: one section with 0 rows shows the
  // placeholder, but two sections with 0 rows each do not.
  bool empty = count == 0 || (count == 1 && numberOfRowItemsForSection(0) == 0);
  auto self = sharedAs<ui::ViewController>();
  if (empty) {
    // Asked for once and kept while the table stays empty; a null answer shows nothing and is
    // asked for again on the next count.
    if (!emptyPlaceholder_) emptyPlaceholder_ = emptyPlaceholderViewController();
    if (emptyPlaceholder_) {
      wpj_addPlaceholderViewController(self, emptyPlaceholder_);
      didAddEmptyPlaceholderViewController();
    }
  } else if (emptyPlaceholder_) {
    wpj_removePlaceholderViewController(self, emptyPlaceholder_);
    // Reset, so a later empty state asks for a new placeholder.
    emptyPlaceholder_.reset();
    didRemoveEmptyPlaceholderViewController();
  }
  return count;
}

std::size_t WPJTableViewControllerBase::tableViewNumberOfRowsInSection(ui::TableView&, std::size_t section) {
  if (asSearchResultsController_) return searchResultCount();
  return numberOfRowItemsForSection(section);
}

std::optional<std::string> WPJTableViewControllerBase::tableViewTitleForHeaderInSection(ui::TableView&, std::size_t section) {
  if (asSearchResultsController_ || !hasMultipleSections_) return std::nullopt;
  return sectionTitleForSection(section);
}

std::optional<std::vector<std::string>> WPJTableViewControllerBase::sectionIndexTitlesForTableView(ui::TableView&) {
  if (asSearchResultsController_ || !showsSectionIndexTitles_) return std::nullopt;
  return sectionIndexTitles_;
}

long WPJTableViewControllerBase::tableViewSectionForSectionIndexTitleAtIndex(ui::TableView& table, const std::string& title,
                                                                            std::size_t index) {
  if (asSearchResultsController_ || !showsSectionIndexTitles_) return -1;
  if (index == 0) {
    // The search symbol: back to the top, where the search field is.
    table.setContentOffset({0, -table.contentInset().top}, true);
    return -1;
  }
  std::size_t count = numberOfSections();
  // Any other title goes to the first section whose index title equals it: "C" over sections
  // titled A and C gives 1; no match gives -1.
  for (std::size_t section = 0; section < count; ++section)
    if (sectionIndexTitleForSection(section) == title) return static_cast<long>(section);
  return -1;
}

std::optional<base::IndexPath> WPJTableViewControllerBase::tableViewWillSelectRowAtIndexPath(ui::TableView&,
                                                                                           const base::IndexPath& path) {
  // In search mode, a row with no result behind it cannot be selected.
  if (asSearchResultsController_ && !hasRowItemAtIndexPath(path)) return std::nullopt;
  return path;
}

// --- search

void WPJTableViewControllerBase::setErasedSearchResults(std::optional<std::vector<ErasedItem>> results) {
  storeSearchResults(std::move(results));
  if (isViewLoaded()) tableView()->reloadData();
}

void WPJTableViewControllerBase::endSearch() {
  // Cancelling, dropping the snapshot and leaving search mode before storing no results makes the
  // reload answer from all items again.
  if (searchQueue_) searchQueue_->cancelAllOperations();
  currentSearchItems_.clear();
  asSearchResultsController_ = false;
  setErasedSearchResults(std::nullopt);
}

void WPJTableViewControllerBase::updateSearchResultsForSearchController(ui::SearchController& controller) {
  if (!searchQueue_) return;
  // A finished search whose answer is still waiting on the main queue is not cancelled here;
  // searchOperationDidFinish drops it as no longer current.
  searchQueue_->cancelAllOperations();
  std::string text = controller.searchBar()->text();
  if (text.empty()) {
    endSearch();
    return;
  }
  // The values are read here, on the main thread; the queue only compares them.
  currentSearchItems_ = erasedAllRowItems();
  std::vector<WPJSearchFilterOperation::KeyPathColumn> columns;
  for (const std::string& keyPath : keyPathsToSearch()) {
    // Columns follow the order of keyPathsToSearch, which sets the order of results, and value k
    // of each column belongs to currentSearchItems_[k].
    WPJSearchFilterOperation::KeyPathColumn column{searchDisplayControllerFilterBlockForKey(keyPath), {}};
    column.values.reserve(currentSearchItems_.size());
    for (const ErasedItem& item : currentSearchItems_) column.values.push_back(erasedValueForKeyPath(item, keyPath));
    columns.push_back(std::move(column));
  }
  std::weak_ptr<WPJTableViewControllerBase> weakSelf = sharedAs<WPJTableViewControllerBase>();
  auto operation = std::make_shared<WPJSearchFilterOperation>(std::move(columns), text);
  std::weak_ptr<WPJSearchFilterOperation> weakOperation = operation;
  // Both captures are weak, so a controller or operation freed before the main queue runs the
  // block drops the result.
  operation->setResultsHandler([weakSelf, weakOperation](std::vector<std::size_t> matches) {
    dispatch::Queue::main().async([weakSelf, weakOperation, matches = std::move(matches)]() mutable {
      auto self = weakSelf.lock();
      auto finished = weakOperation.lock();
      if (self && finished) self->searchOperationDidFinish(finished, std::move(matches));
    });
  });
  currentSearchOperation_ = operation;
  searchQueue_->addOperation(operation);
  // Old results are cleared at once; in search mode the table then shows no section until the new
  // ones arrive.
  setErasedSearchResults(std::nullopt);
}

void WPJTableViewControllerBase::searchOperationDidFinish(const std::shared_ptr<WPJSearchFilterOperation>& operation,
                                                          std::vector<std::size_t> matches) {
  // Results of a search that a newer text has replaced meanwhile are dropped.
  if (operation != currentSearchOperation_ || operation->isCancelled()) return;
  std::vector<ErasedItem> results;
  results.reserve(matches.size());
  // Positions index the snapshot taken when the search began: with snapshot [a, b, c] and matches
  // [2, 0], the results are [c, a].
  for (std::size_t index : matches)
    if (index < currentSearchItems_.size()) results.push_back(currentSearchItems_[index]);
  currentSearchItems_.clear();
  asSearchResultsController_ = true;
  // No match stores no results, so search mode shows zero sections rather than one empty section.
  if (results.empty()) setErasedSearchResults(std::nullopt);
  else setErasedSearchResults(std::move(results));
}

// Dismissing the search returns the table to all items.
void WPJTableViewControllerBase::willDismissSearchController(ui::SearchController&) { endSearch(); }
