#pragma once
// A table screen over a fetched-results controller of the store: one table section per fetched
// section, and every change of the fetched results shown as an animated batch of row and section
// changes — except while search results are shown, when the table stays as it is and reloads once
// the search ends.
#include <memory>
#include <optional>
#include <string>

#include "platform/store/fetched_results_controller.h"
#include "toolkit/table/wpj_table_view_controller.h"

class WPJCoreDataTableViewController : public WPJTableViewController<store::ManagedObject>,
                                       public store::FetchedResultsControllerDelegate {
 public:
  WPJCoreDataTableViewController(ui::TableViewStyle style, bool searchControllerEnabled = false);
  ~WPJCoreDataTableViewController() override;
  std::string className() const override { return "WPJCoreDataTableViewController"; }

  // Held strongly. A subclass overrides the getter to build it on first use (request, main context,
  // section key path, itself as delegate, fetch performed) and sets it to none to have it rebuilt.
  virtual std::shared_ptr<store::FetchedResultsController> fetchedResultsController() { return fetchedResultsController_; }
  void setFetchedResultsController(std::shared_ptr<store::FetchedResultsController> controller);

  std::size_t numberOfSections() override;
  std::size_t numberOfRowItemsForSection(std::size_t section) override;
  // All fetched objects in fetch order, also while searching.
  const Items& allRowItems() override;
  // While searching, the search result at the row, none when its record has been deleted meanwhile;
  // otherwise the fetched object at the index path.
  ItemPtr rowItemAtIndexPath(const base::IndexPath& indexPath) override;
  std::optional<std::string> sectionIndexTitleForSection(std::size_t section) override;
  // Dotted key paths follow to-one relationships ("file.filename").
  base::Value valueForKeyPathOfRowItem(const store::ManagedObject& item, const std::string& keyPath) const override;

  void controllerWillChangeContent(store::FetchedResultsController&) override;
  void controllerDidChangeSection(store::FetchedResultsController&, const store::FetchedResultsSectionInfo& section,
                                  std::size_t sectionIndex, store::FetchedResultsChangeType type) override;
  void controllerDidChangeObject(store::FetchedResultsController&, const store::ManagedObjectPtr& object,
                                 std::optional<base::IndexPath> indexPath, store::FetchedResultsChangeType type,
                                 std::optional<base::IndexPath> newIndexPath) override;
  void controllerDidChangeContent(store::FetchedResultsController&) override;

 private:
  std::shared_ptr<store::FetchedResultsController> fetchedResultsController_;
  // The table is following the current batch of changes (not searching, view loaded).
  bool tracking_ = false;
};
