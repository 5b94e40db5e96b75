/*
 * Serves counts, items and index titles from the sections of the fetched-results controller, and
 * search rows from the base's search results. The four delegate callbacks turn each change batch
 * into one beginUpdates/endUpdates block. The flag set at the start of a batch gates the later
 * callbacks, so a batch that begins while searching or before the view loads makes no table
 * change.
 */
#include "toolkit/table/wpj_core_data_table_view_controller.h"

#include "platform/store/context.h"

namespace {
constexpr auto kAnimation = ui::TableViewRowAnimation::Automatic;
}

WPJCoreDataTableViewController::WPJCoreDataTableViewController(ui::TableViewStyle style, bool searchControllerEnabled)
    : WPJTableViewController(style, searchControllerEnabled) {
  setHasMultipleSections(true);
}

WPJCoreDataTableViewController::~WPJCoreDataTableViewController() {
  // Clears the delegate only while it is still this object, so a controller already given another
  // delegate keeps it.
  if (fetchedResultsController_ && fetchedResultsController_->delegate().get() == this) fetchedResultsController_->setDelegate({});
}

void WPJCoreDataTableViewController::setFetchedResultsController(std::shared_ptr<store::FetchedResultsController> controller) {
  fetchedResultsController_ = std::move(controller);
}

std::size_t WPJCoreDataTableViewController::numberOfSections() {
  // Goes through the virtual getter, not the member, so a subclass can build the controller on
  // first use here.
  auto frc = fetchedResultsController();
  return frc ? frc->sections().size() : 0;
}

std::size_t WPJCoreDataTableViewController::numberOfRowItemsForSection(std::size_t section) {
  auto frc = fetchedResultsController();
  // An out-of-range section, such as 3 with two fetched sections, reads as zero rows instead of
  // indexing past the end.
  if (!frc || section >= frc->sections().size()) return 0;
  return frc->sections()[section].numberOfObjects();
}

const WPJCoreDataTableViewController::Items& WPJCoreDataTableViewController::allRowItems() {
  static const Items none;
  auto frc = fetchedResultsController();
  // The static empty list gives a reference that stays valid when there is no controller.
  return frc ? frc->fetchedObjects() : none;
}

WPJCoreDataTableViewController::ItemPtr WPJCoreDataTableViewController::rowItemAtIndexPath(const base::IndexPath& indexPath) {
  if (asSearchResultsController()) {
    // The results are not refreshed while they are shown: a record deleted meanwhile reads as none.
    ItemPtr item = searchResultAtRow(indexPath.row());
    // A record no longer in any context also counts as gone.
    if (!item || item->isDeleted() || !item->managedObjectContext()) return nullptr;
    return item;
  }
  auto frc = fetchedResultsController();
  return frc ? frc->objectAtIndexPath(indexPath) : nullptr;
}

std::optional<std::string> WPJCoreDataTableViewController::sectionIndexTitleForSection(std::size_t section) {
  auto frc = fetchedResultsController();
  if (!frc || section >= frc->sections().size()) return std::nullopt;
  return frc->sections()[section].indexTitle;
}

base::Value WPJCoreDataTableViewController::valueForKeyPathOfRowItem(const store::ManagedObject& item,
                                                                  const std::string& keyPath) const {
  const store::ManagedObject* current = &item;
  // Keeps each intermediate object alive while current points into it.
  store::ManagedObjectPtr hold;
  std::string path = keyPath;
  // Each dotted prefix is a to-one relationship: for "file.filename", objectForKey("file") becomes
  // current and "filename" is read with valueForKey.
  for (std::size_t dot; (dot = path.find('.')) != std::string::npos; path = path.substr(dot + 1)) {
    hold = current->objectForKey(path.substr(0, dot));
    // A missing relationship anywhere along the path yields an empty value.
    if (!hold) return {};
    current = hold.get();
  }
  return current->valueForKey(path);
}

// --- following the fetched results

void WPJCoreDataTableViewController::controllerWillChangeContent(store::FetchedResultsController&) {
  // Decided afresh for every batch, so an ended search or a loaded view takes effect with the next
  // batch.
  tracking_ = !asSearchResultsController() && isViewLoaded();
  if (tracking_) tableView()->beginUpdates();
}

void WPJCoreDataTableViewController::controllerDidChangeSection(store::FetchedResultsController&,
                                                                const store::FetchedResultsSectionInfo&, std::size_t sectionIndex,
                                                                store::FetchedResultsChangeType type) {
  if (!tracking_) return;
  auto table = tableView();
  switch (type) {
    case store::FetchedResultsChangeType::Insert: table->insertSections({sectionIndex}, kAnimation); break;
    case store::FetchedResultsChangeType::Delete: table->deleteSections({sectionIndex}, kAnimation); break;
    case store::FetchedResultsChangeType::Update: table->reloadSections({sectionIndex}, kAnimation); break;
    case store::FetchedResultsChangeType::Move: break;
  }
}

void WPJCoreDataTableViewController::controllerDidChangeObject(store::FetchedResultsController&, const store::ManagedObjectPtr&,
                                                               std::optional<base::IndexPath> indexPath,
                                                               store::FetchedResultsChangeType type,
                                                               std::optional<base::IndexPath> newIndexPath) {
  if (!tracking_) return;
  auto table = tableView();
  switch (type) {
    case store::FetchedResultsChangeType::Insert:
      if (newIndexPath) table->insertRowsAtIndexPaths({*newIndexPath}, kAnimation);
      break;
    case store::FetchedResultsChangeType::Delete:
      if (indexPath) table->deleteRowsAtIndexPaths({*indexPath}, kAnimation);
      break;
    case store::FetchedResultsChangeType::Move:
      // A move is shown as a delete at the old path plus an insert at the new one, inside the same
      // update block.
      if (indexPath) table->deleteRowsAtIndexPaths({*indexPath}, kAnimation);
      if (newIndexPath) table->insertRowsAtIndexPaths({*newIndexPath}, kAnimation);
      break;
    case store::FetchedResultsChangeType::Update:
      if (indexPath) table->reloadRowsAtIndexPaths({*indexPath}, kAnimation);
      break;
  }
}

void WPJCoreDataTableViewController::controllerDidChangeContent(store::FetchedResultsController&) {
  if (!tracking_) return;
  // Cleared first, so callbacks arriving before the next batch starts change nothing.
  tracking_ = false;
  tableView()->endUpdates();
}
