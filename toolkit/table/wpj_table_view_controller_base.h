#pragma once
// What every list screen of the toolkit shares, whatever its row items are: the table's answers in
// and out of a search, the search field whose filtering runs on a serial operation queue with the
// results handed back on the main queue, the empty-state placeholder and the alphabetic section index.
// WPJTableViewController<Item> (wpj_table_view_controller.h) adds the row items themselves.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/value.h"
#include "platform/dispatch/operation.h"
#include "platform/ui/search_controller.h"
#include "platform/ui/table_view_controller.h"
#include "toolkit/table/wpj_search_filter_operation.h"

class WPJTableViewControllerBase : public ui::TableViewController,
                                   public ui::SearchResultsUpdating,
                                   public ui::SearchControllerDelegate {
 public:
  using FilterBlock = WPJSearchFilterBlock;

  WPJTableViewControllerBase(ui::TableViewStyle style, bool searchControllerEnabled);
  ~WPJTableViewControllerBase() override;
  std::string className() const override { return "WPJTableViewController"; }

  bool searchControllerEnabled() const { return searchControllerEnabled_; }
  // Made when the view loads, with search enabled.
  const std::shared_ptr<ui::SearchController>& searchController() const { return searchController_; }
  // True while the table shows search results.
  bool asSearchResultsController() const { return asSearchResultsController_; }
  // The last filtering operation queued; none before the first search.
  const std::shared_ptr<WPJSearchFilterOperation>& currentSearchOperation() const { return currentSearchOperation_; }

  // A set: a key path given twice is kept once, in the place it was first given.
  void setKeyPathsToSearch(std::vector<std::string> keyPaths);
  // The stored key paths; raises when none are stored.
  virtual std::vector<std::string> keyPathsToSearch() const;

  const ui::TableViewCell::Factory& reusableCellClass() const { return reusableCellClass_; }
  void setReusableCellClass(ui::TableViewCell::Factory factory) { reusableCellClass_ = std::move(factory); }
  const std::string& reusableCellIdentifier() const { return reusableCellIdentifier_; }
  void setReusableCellIdentifier(std::string identifier) { reusableCellIdentifier_ = std::move(identifier); }

  bool hasMultipleSections() const { return hasMultipleSections_; }
  // Raises NSInternalInconsistencyException when turned off while the section index is shown.
  void setHasMultipleSections(bool multiple);
  bool showsSectionIndexTitles() const { return showsSectionIndexTitles_; }
  // On: the index is the search symbol, then the titles of the current collation, and the model has
  // sections. Off: no index.
  virtual void setShowsSectionIndexTitles(bool shows);
  const std::vector<std::string>& sectionIndexTitles() const { return sectionIndexTitles_; }

  // The placeholder while it is shown.
  const std::shared_ptr<ui::ViewController>& emptyPlaceholder() const { return emptyPlaceholder_; }
  bool isEmpty() const { return emptyPlaceholder_ != nullptr; }

  // A cell of the controller's reuse identifier for the row.
  std::shared_ptr<ui::TableViewCell> reusableCellForIndexPath(const base::IndexPath& indexPath);

  // --- hooks a subclass overrides (the abstract ones raise NSInternalInconsistencyException)
  virtual std::size_t numberOfSections();
  // Abstract with multiple sections; otherwise the count of all row items.
  virtual std::size_t numberOfRowItemsForSection(std::size_t section);
  virtual std::optional<std::string> sectionIndexTitleForSection(std::size_t section);
  // None while searching or without the section index; otherwise the section's index title.
  virtual std::optional<std::string> sectionTitleForSection(std::size_t section);
  virtual std::shared_ptr<ui::ViewController> emptyPlaceholderViewController() { return nullptr; }
  virtual void didAddEmptyPlaceholderViewController() {}
  virtual void didRemoveEmptyPlaceholderViewController() {}
  // Default, for any key path: the value is a text that contains the search text, ignoring case.
  virtual FilterBlock searchDisplayControllerFilterBlockForKey(const std::string& keyPath);

  // --- the table's answers
  void loadView() override;
  std::size_t numberOfSectionsInTableView(ui::TableView&) override;
  std::size_t tableViewNumberOfRowsInSection(ui::TableView&, std::size_t section) override;
  std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, std::size_t section) override;
  std::optional<std::vector<std::string>> sectionIndexTitlesForTableView(ui::TableView&) override;
  long tableViewSectionForSectionIndexTitleAtIndex(ui::TableView&, const std::string& title, std::size_t index) override;
  // A search result whose item is gone (a record deleted while the results are shown) is not selected.
  std::optional<base::IndexPath> tableViewWillSelectRowAtIndexPath(ui::TableView&, const base::IndexPath& path) override;

  // --- the search controller's reports
  void updateSearchResultsForSearchController(ui::SearchController& controller) override;
  void willDismissSearchController(ui::SearchController& controller) override;

 protected:
  using ErasedItem = std::shared_ptr<void>;
  // Raises NSInternalInconsistencyException "You must override <operation> in this subclass: <class>".
  [[noreturn]] void mustOverride(const std::string& operation) const;

  // The row items without their type, for what the base does with them: counting, searching.
  virtual std::size_t allRowItemCount() = 0;
  virtual std::vector<ErasedItem> erasedAllRowItems() = 0;
  virtual base::Value erasedValueForKeyPath(const ErasedItem& item, const std::string& keyPath) = 0;
  virtual std::size_t searchResultCount() const = 0;
  virtual bool hasSearchResults() const = 0;
  virtual void storeSearchResults(std::optional<std::vector<ErasedItem>> results) = 0;
  virtual bool hasRowItemAtIndexPath(const base::IndexPath& indexPath) = 0;
  // Stores the results (nil for none) and reloads the table.
  void setErasedSearchResults(std::optional<std::vector<ErasedItem>> results);

 private:
  void searchOperationDidFinish(const std::shared_ptr<WPJSearchFilterOperation>& operation, std::vector<std::size_t> matches);
  void endSearch();

  bool searchControllerEnabled_;
  std::shared_ptr<ui::SearchController> searchController_;
  std::shared_ptr<dispatch::OperationQueue> searchQueue_;
  std::shared_ptr<WPJSearchFilterOperation> currentSearchOperation_;
  // The items the current operation searches, kept here on the main thread: the queue sees only values.
  std::vector<ErasedItem> currentSearchItems_;
  bool asSearchResultsController_ = false;
  std::optional<std::vector<std::string>> keyPathsToSearch_;
  ui::TableViewCell::Factory reusableCellClass_;
  std::string reusableCellIdentifier_;
  bool hasMultipleSections_ = false;
  bool showsSectionIndexTitles_ = false;
  std::vector<std::string> sectionIndexTitles_;
  std::shared_ptr<ui::ViewController> emptyPlaceholder_;
};
