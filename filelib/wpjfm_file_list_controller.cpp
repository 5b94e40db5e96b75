/*
 * Sets up the library screen and runs its fetches, rows, editing and reopening. initWithEntityName
 * builds the list and then calls setUp. setUp restores the stored collection, backfills the
 * section keys, configures cells and search, creates the reconciler, fetches the collections and
 * subscribes to notifications. Two fetched results controllers share this list as delegate: the
 * files controller, built lazily by fetchedResultsController, drives the table; the collections
 * controller is recognised by isCollectionsController and only its deletion of the shown
 * collection is acted on. selectedFile_ ties things together: row selection and openLastReadFile
 * set it, markSelectedFile re-selects its row after row changes, and a delete of its record clears
 * it through didDeleteSelectedFile_.
 */
#include "filelib/wpjfm_file_list_controller.h"

#include <algorithm>

#include "filelib/file_manager_defaults.h"
#include "filelib/user_selected_collection.h"
#include "filelib/wpjfm_collection.h"
#include "filelib/wpjfm_configuration.h"
#include "filelib/wpjfm_data_center.h"
#include "filelib/wpjfm_file_list_cell.h"
#include "filelib/wpjfm_resources.h"
#include "platform/base/string_format.h"
#include "platform/dispatch/queue.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/search_controller.h"
#include "toolkit/foundation/collation.h"
#include "toolkit/model/dealloc_removal_observers.h"
#include "toolkit/table/wpj_placeholder_view_controller.h"

namespace {

// Cache name of the collections fetch. fetchCollections reuses it every time it rebuilds the
// controller and, unlike the files cache, never deletes it first.
constexpr const char* kCollectionsCacheName = "FILELIST_COLLECTIONS";
// Alpha of the search bar while editing; setEditing puts it back to 1.0 when editing ends.
constexpr double kEditingSearchBarAlpha = 0.5;


// A plain item with an empty title that calls the given member of the list; updateEditingCounters
// fills in its title.
std::shared_ptr<ui::BarButtonItem> toolbarItem(const std::shared_ptr<WPJFMFileListController>& list,
                                               void (WPJFMFileListController::*action)(const std::shared_ptr<ui::ModelObject>&)) {
  return ui::BarButtonItem::initWithTitle("", ui::BarButtonItemStyle::Plain, ui::TargetAction::member(list, action));
}

}  // namespace

// --- creation

std::shared_ptr<WPJFMFileListController> WPJFMFileListController::initWithEntityName(std::string entityName) {
  // setUp takes sharedAs of the list for the reconciler, the fetch delegates and the observers, so
  // it runs only after make_shared has produced an owner.
  auto list = std::make_shared<WPJFMFileListController>(std::move(entityName));
  list->setUp();
  return list;
}

// Stores only the entity name; everything else waits for setUp.
WPJFMFileListController::WPJFMFileListController(std::string entityName)
    : WPJCoreDataTableViewController(ui::TableViewStyle::Plain, true), entityName_(std::move(entityName)) {}

void WPJFMFileListController::setUp() {
  auto self = sharedAs<WPJFMFileListController>();
  collection_ = userSelectedCollection();
  // With no stored collection, or one without a name, the list starts on its type, and the stored
  // choice is cleared too. Files are later matched by collection name, so an empty name would be a
  // filter in its own right.
  if (!collection_ || collection_->name().value_or("").empty()) {
    collection_.reset();
    setUserSelectedCollection(nullptr);
  }
  const WPJFileManagerDefaults defaults;
  nonCollectionType_ = defaults.nonCollectionType();
  // Runs before any fetch, because the files fetch sections and sorts by the two derived keys it
  // fills in.
  backfillSectionNames();

  setShowsSectionIndexTitles(true);
  setReusableCellClass([](const std::string& identifier) {
    return std::make_shared<WPJFMFileListCell>(ui::TableViewCellStyle::Subtitle, identifier);
  });
  setReusableCellIdentifier(kCellIdentifier);
  // Search keys follow the display mode: file names only searches "filename" alone, otherwise
  // title and file name.
  if (defaults.showsFilenameOnly()) setKeyPathsToSearch({"filename"});
  else setKeyPathsToSearch({"title", "filename"});

  reconciler_ = WPJFMDocumentsReconciler::create(entityName_, std::static_pointer_cast<WPJFMDocumentsReconcilerDelegate>(self));
  // Both fetches and the notifications need the reconciler and the shared owner, so they come
  // last.
  fetchCollections();
  observeNotifications();
}

void WPJFMFileListController::fetchCollections() {
  // Detaching the old controller matters: isCollectionsController compares against the new pointer
  // only, so a stale controller's changes would otherwise reach the table as file changes.
  if (collectionsController_) collectionsController_->setDelegate({});
  auto request = store::FetchRequest::fetchRequestWithEntityName(WPJFMCollection::kEntityName);
  // Ordered by "order" ascending, with no section key; the list does not show these rows itself.
  request.sortDescriptors = {{"order", true}};
  collectionsController_ =
      store::FetchedResultsController::initWithFetchRequest(request, WPJFMMainContext(), std::nullopt, kCollectionsCacheName);
  collectionsController_->setDelegate(
      std::static_pointer_cast<store::FetchedResultsControllerDelegate>(sharedAs<WPJFMFileListController>()));
  collectionsController_->performFetch();
}

WPJFMFileListController::~WPJFMFileListController() {
  // The interaction was added to the table in loadView, so it is removed only when the view
  // exists.
  if (editMenuInteraction_ && isViewLoaded()) tableView()->removeInteraction(editMenuInteraction_);
  if (reconciler_) reconciler_->stopWatching();
  if (collectionsController_) collectionsController_->setDelegate({});
}

// For each derived key, fetches the records where that key is nil and fills it with the collation
// title of its source field. A source that is not a string gives the collation title of an empty
// string. The context is saved only when at least one record was filled.
void WPJFMFileListController::backfillSectionNames() {
  auto context = WPJFMMainContext();
  const std::pair<const char*, const char*> derived[] = {{"sectionName", "title"}, {"sectionNameForFilename", "filename"}};
  for (const auto& [key, source] : derived) {
    auto request = store::FetchRequest::fetchRequestWithEntityName(entityName_);
    request.predicate = store::Predicate::predicateWithFormat("%K = nil", {key});
    for (const auto& record : context->executeFetchRequest(request)) {
      // string() gives a pointer that is null when the value is not a string; the next line guards
      // for that.
      const std::string* text = record->valueForKey(source).string();
      record->setValueForKey(key, wpj_collationTitle(text ? *text : std::string()));
    }
  }
  if (context->hasChanges()) WPJFMScheduleSave(context);
}

void WPJFMFileListController::observeNotifications() {
  // Handlers capture the list weakly so the observers never keep it alive; observers_ removes them
  // when the list goes.
  std::weak_ptr<WPJFMFileListController> weak = sharedAs<WPJFMFileListController>();
  addDeallocRemovalObserverForName(observers_, ui::TableView::kSelectionDidChangeNotification,
                                   [weak](const base::Notification&) {
                                     if (auto self = weak.lock()) self->updateEditingCounters();
                                   });
  // Registers one handler for each of the two sync notifications, passing whether sync began.
  for (bool began : {true, false})
    addDeallocRemovalObserverForName(observers_,
                                     began ? kWPJFMSyncActivityDidBeginNotification : kWPJFMSyncActivityDidEndNotification,
                                     [weak, began](const base::Notification& notification) {
                                       if (auto self = weak.lock()) self->syncActivityDidChange(began, notification);
                                     });
}

// --- the library and Documents

std::shared_ptr<WPJFMFile> WPJFMFileListController::addFileWithURLToCollectionSavesContext(
    const base::URL& fileURL, const std::shared_ptr<WPJFMCollection>& collection, bool savesContext) {
  // These forward to the reconciler created in setUp; calling them before setUp would dereference
  // a null reconciler.
  return reconciler_->addFileWithURL(fileURL, collection, savesContext);
}

void WPJFMFileListController::removeFileWithURL(const base::URL& fileURL) { reconciler_->removeFileWithURL(fileURL); }

bool WPJFMFileListController::updateFilesFromAppDocumentDirectory() { return reconciler_->updateFilesFromAppDocumentDirectory(); }

void WPJFMFileListController::reconcilerDidFindBackupFile(const std::string& filename) {
  auto alert = WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle::Alert, WPJFMLocalizedString("Backup File Found"),
                                                             WPJFMLocalizedString("Would you like to restore from backup file?"));
  std::weak_ptr<WPJFMFileListController> weak = sharedAs<WPJFMFileListController>();
  // The restore runs only if the list is still alive when the user taps.
  alert->addActionWithTitleBlock(WPJFMLocalizedString("Restore"), [weak, filename](const auto&, const auto&) {
    if (auto self = weak.lock()) self->restoreFromBackupFile(filename);
  });
  alert->addCancelActionWithTitleBlock(WPJFMLocalizedString("Cancel"), nullptr);
  alert->showAlertFromViewController(sharedAs<ui::ViewController>());
}

void WPJFMFileListController::reconcilerDidReceiveUploadOfExistingDocument(const std::shared_ptr<WPJFMFile>& file) {
  auto collection = file->collection();
  // The message names the record's collection, or "All Documents" when it has none; a missing file
  // name becomes empty.
  showDocumentExists(file->filename().value_or(""), collection ? collection->name().value_or("") : WPJFMLocalizedString("All Documents"));
}

void WPJFMFileListController::showDocumentExists(const std::string& filename, const std::string& where) {
  // The two %@ placeholders take the file name and then the place, in that order.
  WPJAlertController::showAlertWithTitleMessageCancelTitleInViewController(
      WPJFMLocalizedString("Document Exists"), base::stringWithFormat(WPJFMLocalizedString("“%@” exists at “%@”."), {filename, where}),
      WPJFMLocalizedString("Dismiss"), sharedAs<ui::ViewController>());
}

// --- what is shown

void WPJFMFileListController::setCollectionNonCollectionType(std::shared_ptr<WPJFMCollection> collection, std::int64_t type) {
  collection_ = std::move(collection);
  nonCollectionType_ = type;
  // Without a view only the fields change; the fetch is rebuilt when it is next needed.
  if (!isViewLoaded()) return;
  // An active search is ended because its results came from the old fetch.
  if (const auto& search = searchController(); search && search->isActive()) search->setActive(false);
  updateNavigationItemTitleView();
  reloadFRC();
}

std::shared_ptr<store::FetchedResultsController> WPJFMFileListController::fetchedResultsController() {
  if (auto existing = WPJCoreDataTableViewController::fetchedResultsController()) return existing;
  const bool filenames = WPJFileManagerDefaults().showsFilenameOnly();
  const std::string displayKey = filenames ? "sectionNameForFilename" : "sectionName";
  auto request = store::FetchRequest::fetchRequestWithEntityName(entityName_);
  // A collection is matched by name, so records of every collection with that name show. Type 1
  // keeps uncollected records; any other type adds no predicate and keeps all records.
  if (collection_)
    request.predicate = store::Predicate::predicateWithFormat("collection.name = %@", {collection_->name().value_or("")});
  else if (nonCollectionType_ == 1)
    request.predicate = store::Predicate::predicateWithFormat("collection == nil");
  // The first sort key must be the section key so sections come out contiguous; the second orders
  // rows within a section.
  request.sortDescriptors = {store::SortDescriptor::localizedStandard(displayKey),
                             store::SortDescriptor::localizedStandard(filenames ? "filename" : "title")};
  request.fetchBatchSize = 20;
  // One cache per display mode, "FILES-1" or "FILES-0". It is deleted before use so that a changed
  // predicate, such as another collection, never reads stale cached sections.
  const std::string cacheName = "FILES-" + std::to_string(filenames ? 1 : 0);
  store::FetchedResultsController::deleteCacheWithName(cacheName);
  auto controller = store::FetchedResultsController::initWithFetchRequest(request, WPJFMMainContext(), displayKey, cacheName);
  controller->setDelegate(std::static_pointer_cast<store::FetchedResultsControllerDelegate>(sharedAs<WPJFMFileListController>()));
  controller->performFetch();
  setFetchedResultsController(controller);
  return controller;
}

void WPJFMFileListController::reloadFRC() {
  // The old controller is detached first so its later changes cannot reach the table. Clearing it
  // makes the next getter call build a new one.
  if (auto old = WPJCoreDataTableViewController::fetchedResultsController()) old->setDelegate({});
  setFetchedResultsController(nullptr);
  fetchedResultsController();
  if (isViewLoaded()) tableView()->reloadData();
}

void WPJFMFileListController::mainContextDidChange() {
  // Records of the old context are found again in the new one (by their identity when the store
  // itself was replaced), or let go: a stale record would never match the list's changes again.
  if (selectedFile_) selectedFile_ = WPJFMFile::fileInMainContext(selectedFile_);
  if (collection_) {
    collection_ = WPJFMCollection::collectionInMainContext(collection_);
    setUserSelectedCollection(collection_);
  }
  // The collections fetch was bound to the old context, so it is rebuilt on the new one.
  fetchCollections();
  if (isViewLoaded()) updateNavigationItemTitleView();
  reloadFRC();
}

void WPJFMFileListController::updateNavigationItemTitleView() {
  std::string title;
  if (collection_) title = collection_->name().value_or("");
  else title = WPJFMLocalizedString(nonCollectionType_ != 0 ? "Uncollected Documents" : "All Documents");
  setTitle(title);
  if (titleControl_) {
    titleControl_->setTitle(title, 0);
    // The segmented control is resized so the new title fits.
    titleControl_->sizeToFit();
  }
}

// Only the edit button; the placeholder callbacks set this again whenever they switch.
std::vector<std::shared_ptr<ui::BarButtonItem>> WPJFMFileListController::rightBarButtonItems() { return {editButtonItem()}; }

std::shared_ptr<ui::SearchBar> WPJFMFileListController::searchBar() const {
  return searchController() ? searchController()->searchBar() : nullptr;
}

// --- the view

void WPJFMFileListController::loadView() {
  // Documents are reconciled before the first fetch, so the fetch sees records for current files.
  // The search-results instance skips this.
  if (!asSearchResultsController()) updateFilesFromAppDocumentDirectory();
  WPJCoreDataTableViewController::loadView();
  auto self = sharedAs<WPJFMFileListController>();
  auto table = tableView();
  table->setAllowsMultipleSelectionDuringEditing(true);
  table->setEstimatedRowHeight(kEstimatedRowHeight);
  // The table drops its selection on every reload, so each change of its rows re-marks the
  // selected file. The list is captured weakly because it owns the observation.
  rowsObservation_ = table->observe("rows", [weak = std::weak_ptr(self)] {
    if (auto list = weak.lock()) list->markSelectedFile();
  });

  navigationItem()->setLeftBarButtonItems(
      {ui::BarButtonItem::initWithBarButtonSystemItem(ui::BarButtonSystemItem::Add,
                                                      ui::TargetAction::member(self, &WPJFMFileListController::addFile)),
       ui::BarButtonItem::initWithBarButtonSystemItem(ui::BarButtonSystemItem::Action,
                                                      ui::TargetAction::member(self, &WPJFMFileListController::moreActions))});

  deleteItem_ = toolbarItem(self, &WPJFMFileListController::deleteFilesWithSender);
  // Move and Share pass only the sender, so their files argument stays at its default and the
  // selected rows are used.
  moveItem_ = ui::BarButtonItem::initWithTitle(
      "", ui::BarButtonItemStyle::Plain, ui::TargetAction::callback([weak = std::weak_ptr(self)](const auto& sender) {
        if (auto list = weak.lock()) list->organizeFilesWithSenderOrFiles(sender);
      }));
  shareItem_ = ui::BarButtonItem::initWithTitle(
      "", ui::BarButtonItemStyle::Plain, ui::TargetAction::callback([weak = std::weak_ptr(self)](const auto& sender) {
        if (auto list = weak.lock()) list->shareFilesWithSenderOrFiles(sender);
      }));
  auto space = [] { return ui::BarButtonItem::flexibleSpaceItem(); };
  // Flexible spaces before, between and after the three buttons spread them evenly across the
  // toolbar.
  editingToolbarItems_ = {space(), deleteItem_, space(), moveItem_, space(), shareItem_, space()};

  setupSyncToolbar();

  navigationItem()->setRightBarButtonItems(rightBarButtonItems());
  // The edit button reads "Select" instead of its default title.
  editButtonItem()->setTitle(WPJFMLocalizedString("Select"));

  // A one-segment momentary control serves as a tappable title: the segment never stays selected,
  // so each tap sends value-changed again.
  titleControl_ = ui::SegmentedControl::initWithItems({""});
  titleControl_->setMomentary(true);
  titleControl_->addTarget(ui::TargetAction::member(self, &WPJFMFileListController::presentCollections),
                           ui::ControlEventValueChanged);
  navigationItem()->setTitleView(titleControl_);
  updateNavigationItemTitleView();

  auto frc = fetchedResultsController();
  // A restore is offered only when all or uncollected documents are shown and the fetch found
  // nothing.
  if (!collection_ && frc->fetchedObjects().empty()) offerRestoreFromBackupFound();

  editMenuInteraction_ = ui::EditMenuInteraction::initWithDelegate(std::static_pointer_cast<ui::EditMenuInteractionDelegate>(self));
  table->addInteraction(editMenuInteraction_);

  // nullptr makes openLastReadFile look up the record by the stored last-read name.
  openLastReadFile(nullptr);
}

void WPJFMFileListController::offerRestoreFromBackupFound() {
  std::optional<std::string> name = WPJFMFirstBackupFileInDocuments();
  // Right after a backup of its own the program has nothing to offer.
  if (!name || WPJFMIsBackupWrittenByThisProgram(*name)) return;
  auto alert = WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle::Alert, WPJFMLocalizedString("Restore"),
                                                             WPJFMLocalizedString("Backup file found, would you like to restore?"));
  std::weak_ptr<WPJFMFileListController> weak = sharedAs<WPJFMFileListController>();
  alert->addActionWithTitleBlock(WPJFMLocalizedString("Restore"), [weak, name = *name](const auto&, const auto&) {
    if (auto self = weak.lock()) self->restoreFromBackupFile(name);
  });
  // Builds the delete block and calls it at once when the action is chosen.
  alert->addActionWithTitleBlock(WPJFMLocalizedString("Delete Backup File"), [](const auto&, const auto&) { deleteBackupFileBlock()(); });
  alert->addCancelActionWithTitleBlock(WPJFMLocalizedString("Cancel"), nullptr);
  // The view is being loaded: the alert can be shown once the list is in its window.
  dispatch::Queue::main().async([weak, alert] {
    if (auto self = weak.lock()) alert->showAlertFromViewController(self);
  });
}

void WPJFMFileListController::viewWillAppear(bool animated) {
  WPJCoreDataTableViewController::viewWillAppear(animated);
  // The search-results instance leaves the navigation bar alone.
  if (asSearchResultsController()) return;
  auto navigation = navigationController();
  if (!navigation) return;
  // Sets the bar to its default background, clears the scroll-edge appearance and shows the bar,
  // animated.
  navigation->navigationBar()->setStandardAppearance(ui::BarAppearance::withDefaultBackground());
  navigation->navigationBar()->setScrollEdgeAppearance(std::nullopt);
  navigation->setNavigationBarHidden(false, true);
}

// --- the empty state

std::shared_ptr<ui::ViewController> WPJFMFileListController::emptyPlaceholderViewController() {
  auto placeholder = WPJPlaceholderViewController::init();
  placeholder->setTitle(WPJFMLocalizedString("No Documents"));
  placeholder->titleLabel();
  placeholder->descriptionLabel()->setText(WPJFMLocalizedString("Tap the “+” button to add documents."));
  placeholder->imageView()->setImage(ui::Image::imageNamed("WPJFMResources.bundle/empty"));
  return placeholder;
}

void WPJFMFileListController::didAddEmptyPlaceholderViewController() {
  // While empty, separators and the search bar are hidden and the right items are set again.
  tableView()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  if (auto bar = searchBar()) bar->setHidden(true);
  navigationItem()->setRightBarButtonItems(rightBarButtonItems());
}

void WPJFMFileListController::didRemoveEmptyPlaceholderViewController() {
  // Reverses the empty state's changes and titles the edit button "Select" again.
  tableView()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
  if (auto bar = searchBar()) bar->setHidden(false);
  navigationItem()->setRightBarButtonItems(rightBarButtonItems());
  editButtonItem()->setTitle(WPJFMLocalizedString("Select"));
}

// --- rows

std::shared_ptr<ui::TableViewCell> WPJFMFileListController::tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                                          const base::IndexPath& indexPath) {
  // A reused cell of another class gives null, and the row then gets no cell from this method.
  auto cell = std::dynamic_pointer_cast<WPJFMFileListCell>(reusableCellForIndexPath(indexPath));
  if (!cell) return nullptr;
  cell->setShowsImage(showsCellImageView());
  if (asSearchResultsController()) {
    // In search results the cells mark the search bar's current text, or nothing when there is no
    // search bar, and get no accessory.
    cell->setHighlightedString(searchBar() ? std::optional<std::string>(searchBar()->text()) : std::nullopt);
    cell->setAccessoryView(nullptr);
  } else {
    cell->setHighlightedString(std::nullopt);
    auto button = ui::Button::systemButtonWithImage(ui::Image::systemImageNamed("ellipsis.circle"), {});
    button->sizeToFit();
    // The button names its cell as the sender; it does not own it.
    std::weak_ptr<WPJFMFileListController> weakSelf = sharedAs<WPJFMFileListController>();
    // The button is captured weakly so its own action does not keep it alive.
    std::weak_ptr<ui::Button> weakButton = button;
    button->addTarget(ui::TargetAction::callback([weakSelf, weakButton](const auto&) {
                        auto self = weakSelf.lock();
                        if (self) self->didTapAccessoryButton(weakButton.lock());
                      }),
                      ui::ControlEventTouchUpInside);
    cell->setAccessoryView(button);
  }
  cell->setFile(std::dynamic_pointer_cast<WPJFMFile>(rowItemAtIndexPath(indexPath)));
  return cell;
}

void WPJFMFileListController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const base::IndexPath& indexPath) {
  // While editing, taps only toggle the multiple selection that the base table handles.
  if (isEditing()) return;
  auto file = std::dynamic_pointer_cast<WPJFMFile>(rowItemAtIndexPath(indexPath));
  // Without a selection handler nothing is remembered or opened.
  if (!file || !didSelectFileHandler_) return;
  // An absent record is handed over too (the application offers its notes), but not remembered.
  if (!file->isAbsent()) WPJFileManagerDefaults().setLastReadFilename(file->filename());
  // The row is remembered so markSelectedFile can select it again after reloads.
  selectedFile_ = file;
  didSelectFileHandler_(sharedAs<WPJFMFileListController>(), indexPath, file);
}

void WPJFMFileListController::markSelectedFile() {
  if (!isViewLoaded() || isEditing()) return;
  tableView()->selectRowAtIndexPath(indexPathOfFile(selectedFile_), false, ui::TableViewScrollPosition::None);
}

std::optional<base::IndexPath> WPJFMFileListController::indexPathOfFile(const std::shared_ptr<WPJFMFile>& file) {
  if (!file) return std::nullopt;
  // Outside search the row comes from the files fetch.
  if (!asSearchResultsController()) return fetchedResultsController()->indexPathForObject(file);
  const auto& results = searchResults();
  if (!results) return std::nullopt;
  auto found = std::find(results->begin(), results->end(), file);
  if (found == results->end()) return std::nullopt;
  // Search results form a single section, so the row is the position in the list: a record found
  // third gives {0, 2}. Records are compared by pointer.
  return base::IndexPath{0, static_cast<std::size_t>(found - results->begin())};
}

std::vector<std::shared_ptr<WPJFMFile>> WPJFMFileListController::filesToEdit() {
  std::vector<std::shared_ptr<WPJFMFile>> files;
  if (!isViewLoaded()) return files;
  for (const auto& path : tableView()->indexPathsForSelectedRows())
    if (auto file = std::dynamic_pointer_cast<WPJFMFile>(rowItemAtIndexPath(path))) files.push_back(file);
  return files;
}

// --- editing

void WPJFMFileListController::setEditing(bool editing, bool animated) {
  // The base class switches the table first, so isEditing() is already true for the counter update
  // below.
  WPJCoreDataTableViewController::setEditing(editing, animated);
  if (auto bar = searchBar()) {
    bar->setUserInteractionEnabled(!editing);
    bar->setAlpha(editing ? kEditingSearchBarAlpha : 1.0);
  }
  if (editing) {
    setToolbarItems(editingToolbarItems_, animated);
    // Posting this runs updateEditingCounters through the observer, so the titles start at a count
    // of 0, for example "Delete (0)".
    base::NotificationCenter::defaultCenter().post(ui::TableView::kSelectionDidChangeNotification);
    for (const auto& item : {deleteItem_, moveItem_, shareItem_})
      if (item) item->setEnabled(false);
    editButtonItem()->setTitle(WPJFMLocalizedString("Cancel"));
  } else {
    // Outside editing the toolbar shows the sync items, which are none while sync is off.
    setToolbarItems(syncItems_, animated);
    editButtonItem()->setTitle(WPJFMLocalizedString("Select"));
    updateNavigationItemTitleView();
    markSelectedFile();
  }
  // The toolbar is hidden only outside editing and with no sync items.
  if (auto navigation = navigationController()) navigation->setToolbarHidden(syncItems_.empty() && !editing, animated);
}

void WPJFMFileListController::updateEditingCounters() {
  // Does nothing outside editing, before the view loads, or before loadView has made the items.
  if (!isEditing() || !isViewLoaded() || !deleteItem_) return;
  const std::size_t n = tableView()->indexPathsForSelectedRows().size();
  const base::Value count(static_cast<std::int64_t>(n));
  // The count is passed as an int64 value for %zd; with three rows selected this reads "Delete
  // (3)".
  deleteItem_->setTitle(base::stringWithFormat(WPJFMLocalizedString("Delete (%zd)"), {count}));
  // Any selection gives Delete the given colour; none gives it the default tint again.
  deleteItem_->setTintColor(n ? std::optional(ui::Color::colorWithHSBA(1.0, 0.84, 0.72, 1.0)) : std::nullopt);
  moveItem_->setTitle(base::stringWithFormat(WPJFMLocalizedString("Move (%zd)"), {count}));
  shareItem_->setTitle(base::stringWithFormat(WPJFMLocalizedString("Share (%zd)"), {count}));
  for (const auto& item : {deleteItem_, moveItem_, shareItem_}) item->setEnabled(n != 0);
}

// --- changes of the records

void WPJFMFileListController::controllerWillChangeContent(store::FetchedResultsController& controller) {
  // The collections controller's changes are kept away from the files table; the same holds for
  // sections and for the end of content changes.
  if (!isCollectionsController(controller)) WPJCoreDataTableViewController::controllerWillChangeContent(controller);
}

void WPJFMFileListController::controllerDidChangeSection(store::FetchedResultsController& controller,
                                                         const store::FetchedResultsSectionInfo& section, std::size_t sectionIndex,
                                                         store::FetchedResultsChangeType type) {
  if (!isCollectionsController(controller))
    WPJCoreDataTableViewController::controllerDidChangeSection(controller, section, sectionIndex, type);
}

void WPJFMFileListController::controllerDidChangeObject(store::FetchedResultsController& controller,
                                                        const store::ManagedObjectPtr& object,
                                                        std::optional<base::IndexPath> indexPath,
                                                        store::FetchedResultsChangeType type,
                                                        std::optional<base::IndexPath> newIndexPath) {
  // For collections only a delete of the shown collection matters; every other change is ignored.
  const bool deleted = type == store::FetchedResultsChangeType::Delete;
  if (isCollectionsController(controller)) {
    // The shown collection is gone: forgotten, though its fetch and title stay until the next change.
    if (deleted && collection_ && object == collection_) collection_.reset();
    return;
  }
  WPJCoreDataTableViewController::controllerDidChangeObject(controller, object, indexPath, type, newIndexPath);
  // Also a record that left the shown collection.
  if (deleted && selectedFile_ && object && object->objectID() == selectedFile_->objectID() && didDeleteSelectedFile_) {
    // The field is cleared before the callback, so the handler already sees no selected file.
    auto file = std::exchange(selectedFile_, nullptr);
    didDeleteSelectedFile_(file);
  }
}

void WPJFMFileListController::controllerDidChangeContent(store::FetchedResultsController& controller) {
  if (!isCollectionsController(controller)) WPJCoreDataTableViewController::controllerDidChangeContent(controller);
}

// --- reopening

void WPJFMFileListController::openLastReadFile(std::shared_ptr<WPJFMFile> file) {
  const WPJFileManagerDefaults defaults;
  std::optional<std::string> name = defaults.lastReadFilename();
  // With no stored name there is nothing to reopen, even when a record is given.
  if (!name) return;
  if (!file) file = WPJFMFile::fileByFilename(*name);
  // A missing record, or one whose file is absent, makes the stored name be forgotten.
  if (!file || file->isAbsent()) {
    defaults.setLastReadFilename(std::nullopt);
    return;
  }
  // Without a handler the stored name is kept for a later call.
  if (!didSelectFileHandler_) return;
  // This is none when the record is outside the current fetch, for example in another collection,
  // and is handed over as none.
  std::optional<base::IndexPath> indexPath = fetchedResultsController()->indexPathForObject(file);
  selectedFile_ = file;
  std::weak_ptr<WPJFMFileListController> weak = sharedAs<WPJFMFileListController>();
  // Deferred to the next main-queue turn, so that when this is called from loadView the table has
  // its rows before the row is marked and the handler runs.
  dispatch::Queue::main().async([weak, indexPath, file] {
    auto self = weak.lock();
    if (!self) return;
    self->markSelectedFile();
    if (self->didSelectFileHandler_) self->didSelectFileHandler_(self, indexPath, file);
  });
}
