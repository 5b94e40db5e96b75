/*
 * Drives the collection screen from a fetched results controller over the collection records
 * sorted by order, with a fixed shortcut section ahead of them, so every fetched-results path sits
 * one table section lower. The delegate callbacks replay fetched changes as batched table updates,
 * but only while the view is loaded. A store-wide change notification recounts all and uncollected
 * documents and reloads the shortcut section. A selection goes through chooseRow, which waits for
 * any dismissal before applyChoice moves documents, stores the choice and passes it to the library
 * list. Order and deletion edits are saved by a scheduled save when edit mode ends; adds and
 * renames save at once.
 */
#include "filelib/wpjfm_collection_list_controller.h"

#include <algorithm>

#include "filelib/file_manager_defaults.h"
#include "filelib/user_selected_collection.h"
#include "filelib/wpjfm_collection.h"
#include "filelib/wpjfm_collection_cell.h"
#include "filelib/wpjfm_data_center.h"
#include "filelib/wpjfm_editor_controller.h"
#include "filelib/wpjfm_file.h"
#include "filelib/wpjfm_file_list_controller.h"
#include "filelib/wpjfm_presentation.h"
#include "filelib/wpjfm_resources.h"
#include "platform/dispatch/queue.h"
#include "platform/ui/font.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/text_measurer.h"
#include "toolkit/model/dealloc_removal_observers.h"

namespace {

// Used for the fetched-results changes and for the shortcut reload.
constexpr auto kAnimation = ui::TableViewRowAnimation::Automatic;
// The cache under this name is deleted each time the fetched results controller is set up.
constexpr const char* kCacheName = "COLLECTIONS";
// The table section that shows the first fetched-results section; table section 0 is the
// shortcuts.
constexpr std::size_t kCollectionsSection = 1;

// Shifts a fetched-results path one section down and keeps the row, e.g. {0, 3} becomes {1, 3}.
base::IndexPath toTable(const base::IndexPath& path) { return {path.section() + 1, path.row()}; }

}  // namespace

// setUp runs only after the shared pointer exists, because it hands sharedAs of this screen to the
// fetched results controller and to the observer.
std::shared_ptr<WPJFMCollectionListController> WPJFMCollectionListController::init() {
  auto screen = std::make_shared<WPJFMCollectionListController>();
  screen->setUp();
  return screen;
}

WPJFMCollectionListController::WPJFMCollectionListController() : TableViewController(ui::TableViewStyle::Grouped) {
  setTitle(WPJFMLocalizedString("Collections"));
}

WPJFMCollectionListController::~WPJFMCollectionListController() {
  // Clears the delegate so changes reported later by the controller, if anything else still holds
  // it, no longer reach this screen.
  if (controller_) controller_->setDelegate({});
}

void WPJFMCollectionListController::setUp() {
  auto request = store::FetchRequest::fetchRequestWithEntityName(WPJFMCollection::kEntityName);
  // Ascending by the order attribute, so the collection rows follow the order values that moves
  // and adds keep distinct.
  request.sortDescriptors = {{"order", true}};
  store::FetchedResultsController::deleteCacheWithName(kCacheName);
  controller_ = store::FetchedResultsController::initWithFetchRequest(request, WPJFMMainContext());
  // The delegate is this screen itself, seen through its delegate base.
  controller_->setDelegate(std::static_pointer_cast<store::FetchedResultsControllerDelegate>(sharedAs<WPJFMCollectionListController>()));
  controller_->performFetch();

  // Any context's change may change a count; the recount and the row reload happen on the main thread,
  // after the change has reached the lists.
  std::weak_ptr<WPJFMCollectionListController> weak = sharedAs<WPJFMCollectionListController>();
  // The observation lives in observers_ and ends with this screen; the block holds only a weak
  // pointer so it never keeps the screen alive.
  addDeallocRemovalObserverForName(observers_, store::kObjectsDidChangeNotification, [weak](const base::Notification&) {
    dispatch::Queue::main().async([weak] {
      auto self = weak.lock();
      // The screen may be gone by the time the main queue runs the block.
      if (!self) return;
      self->recount();
      // Only section 0 shows the two counts; before the view is loaded there is no table to
      // update.
      if (self->isViewLoaded()) self->tableView()->reloadSections({0}, kAnimation);
    });
  });
  // Fills the counts once at set-up, before any change notification arrives.
  recount();
}

void WPJFMCollectionListController::recount() {
  auto context = WPJFMMainContext();
  // Both counts run synchronously on the main context; a failed count reads as 0.
  context->performAndWait([&] {
    auto request = store::FetchRequest::fetchRequestWithEntityName(WPJFMFile::kEntityName);
    numAllFiles_ = static_cast<std::int64_t>(context->countForFetchRequest(request).value_or(0));
    // The same request is reused, gaining only the predicate, so the second count is the files
    // with no collection.
    request.predicate = store::Predicate::predicateWithFormat("collection == nil");
    numUncollectedFiles_ = static_cast<std::int64_t>(context->countForFetchRequest(request).value_or(0));
  });
}

void WPJFMCollectionListController::setFilesToMove(std::vector<std::shared_ptr<WPJFMFile>> files) {
  filesToMove_ = std::move(files);
  // Only a single document has an origin to checkmark; with several, none is marked. The one
  // document's collection may itself be null.
  fileOriginSelection_ = filesToMove_.size() == 1 ? filesToMove_.front()->collection() : nullptr;
}

std::optional<base::IndexPath> WPJFMCollectionListController::indexPathForFRCFromTableViewIndexPath(const base::IndexPath& indexPath) {
  // Table section 0 has no counterpart; table section n maps to results section n - 1, e.g. {1, 2}
  // becomes {0, 2}.
  if (indexPath.section() < kCollectionsSection) return std::nullopt;
  return base::IndexPath{indexPath.section() - 1, indexPath.row()};
}

std::shared_ptr<WPJFMCollection> WPJFMCollectionListController::collectionAtTableIndexPath(const base::IndexPath& indexPath) const {
  auto frcPath = indexPathForFRCFromTableViewIndexPath(indexPath);
  // Null for a shortcut or for any path past the fetched sections or rows, so callers may pass any
  // table path.
  if (!frcPath || frcPath->section() >= controller_->sections().size()) return nullptr;
  const auto& objects = controller_->sections()[frcPath->section()].objects;
  // A fetched object that is not a collection also gives null.
  return frcPath->row() < objects.size() ? std::dynamic_pointer_cast<WPJFMCollection>(objects[frcPath->row()]) : nullptr;
}

// --- the view

void WPJFMCollectionListController::viewDidLoad() {
  // The target actions of the bar buttons are bound to this shared screen.
  auto self = sharedAs<WPJFMCollectionListController>();
  const std::string tip = WPJFMLocalizedString("Tap to Rename Collection");
  auto font = ui::Font::boldSystemFontOfSize(13);
  renameTipLabel_ = ui::Label::initWithFrame({});
  renameTipLabel_->setFont(font);
  renameTipLabel_->setBackgroundColor(ui::Color::clearColor());
  renameTipLabel_->setTextAlignment(ui::TextAlignment::Center);
  renameTipLabel_->setText(tip);
  renameTipLabel_->setHidden(true);
  // Sized to its text once and hidden at first; updateRenameTip shows it in edit mode.
  renameTipLabel_->sizeToFit();
  auto tipItem = ui::BarButtonItem::initWithCustomView(renameTipLabel_);
  // The bar item takes the label's fitted width, so the flexible spaces on both sides centre it
  // between Add and Edit.
  tipItem->setWidth(renameTipLabel_->bounds().width());
  setToolbarItems({ui::BarButtonItem::initWithBarButtonSystemItem(
                       ui::BarButtonSystemItem::Add, ui::TargetAction::member(self, &WPJFMCollectionListController::addCollection)),
                   ui::BarButtonItem::flexibleSpaceItem(), tipItem, ui::BarButtonItem::flexibleSpaceItem(), editButtonItem()});

  // Kept in a field so setEditing can put it back after taking it away.
  rightBarButtonItem_ = ui::BarButtonItem::initWithBarButtonSystemItem(
      ui::BarButtonSystemItem::Done, ui::TargetAction::member(self, &WPJFMCollectionListController::done));
  navigationItem()->setRightBarButtonItem(rightBarButtonItem_);
  navigationItem()->setTitle(title());

  auto table = tableView();
  // Rows stay selectable while editing, since a tap on a collection in edit mode opens the rename
  // editor.
  table->setAllowsSelectionDuringEditing(true);
  // Every row, the shortcuts included, is a WPJFMCollectionCell.
  table->registerCellClass(ui::TableViewCell::factory<WPJFMCollectionCell>(), WPJFMCollectionCell::kReuseIdentifier);
  // The prompt's wording follows the number of documents to move.
  if (isMoveMode())
    navigationItem()->setPrompt(WPJFMLocalizedString(filesToMove_.size() == 1 ? "Move this document to a new collection."
                                                                   : "Move these documents to a new collection."));
}

void WPJFMCollectionListController::done(const std::shared_ptr<ui::ModelObject>&) { dismiss(true); }

void WPJFMCollectionListController::setEditing(bool editing, bool animated) {
  TableViewController::setEditing(editing, animated);
  if (editing) {
    // The right side of the navigation bar stays empty while editing.
    navigationItem()->setRightBarButtonItem(nullptr, animated);
    updateRenameTip();
  } else {
    navigationItem()->setRightBarButtonItem(rightBarButtonItem_, animated);
    // The label may not exist yet if the view was never loaded.
    if (renameTipLabel_) renameTipLabel_->setHidden(true);
    // Deletions and new orders of edit mode are kept from here on.
    WPJFMScheduleSave(WPJFMMainContext());
  }
}

void WPJFMCollectionListController::updateRenameTip() {
  // Nothing to do before the view exists.
  if (!renameTipLabel_ || !isViewLoaded()) return;
  bool draggable = false;
  for (const auto& path : tableView()->indexPathsForVisibleRows()) {
    // Shortcut rows are skipped: they can never be moved.
    if (path.section() < kCollectionsSection) continue;
    if (auto cell = tableView()->cellForRowAtIndexPath(path); cell && cell->showsReorderControl()) draggable = true;
  }
  // Shown only when some visible collection row shows its reorder control.
  renameTipLabel_->setHidden(!draggable);
}

// --- the table

std::size_t WPJFMCollectionListController::numberOfSectionsInTableView(ui::TableView&) {
  // With no fetched section only the shortcuts are shown; in every other case two sections are
  // shown, so only the first fetched section reaches the table.
  return controller_->sections().empty() ? 1 : 2;
}

std::size_t WPJFMCollectionListController::tableViewNumberOfRowsInSection(ui::TableView&, std::size_t section) {
  // Move mode has only the Remove From Collection row; otherwise row 0 is All Documents and row 1
  // Uncollected Documents, the numbers applyChoice stores as the type.
  if (section == 0) return isMoveMode() ? 1 : 2;
  auto frcSection = section - 1;
  // A section past the fetched results has no rows.
  return frcSection < controller_->sections().size() ? controller_->sections()[frcSection].numberOfObjects() : 0;
}

std::optional<std::string> WPJFMCollectionListController::tableViewTitleForHeaderInSection(ui::TableView&, std::size_t section) {
  return WPJFMLocalizedString(section == 0 ? "Shortcuts" : "Collections");
}

std::shared_ptr<ui::TableViewCell> WPJFMCollectionListController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                                const base::IndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifierForIndexPath(WPJFMCollectionCell::kReuseIdentifier, indexPath);
  // Both texts start empty, so a reused cell never keeps an old name or count.
  std::string text, detail;
  if (indexPath.section() == 0) {
    if (isMoveMode()) {
      text = WPJFMLocalizedString("Remove From Collection");
    } else {
      text = WPJFMLocalizedString(indexPath.row() == 0 ? "All Documents" : "Uncollected Documents");
      // The counts are those of the last recount.
      detail = std::to_string(indexPath.row() == 0 ? numAllFiles_ : numUncollectedFiles_);
    }
  } else if (auto collection = collectionAtTableIndexPath(indexPath)) {
    text = collection->name().value_or("");
    // In move mode only names are shown, no counts.
    if (!isMoveMode()) detail = std::to_string(collection->files().size());
    // The checkmark path is taken from the origin collection's row as that row is built.
    if (isMoveMode() && fileOriginSelection_ && collection == fileOriginSelection_) checkmarkIndexPath_ = indexPath;
  }
  cell->textLabel()->setText(text);
  cell->detailTextLabel()->setText(detail);
  // Every branch sets an accessory, so a reused cell never keeps an old checkmark.
  if (!isMoveMode()) cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  else if (checkmarkIndexPath_ == indexPath) cell->setAccessoryType(ui::TableViewCellAccessoryType::Checkmark);
  else cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
  // Asks for a fresh layout so the cell's layoutSubviews fits the detail label to the new count
  // text.
  cell->setNeedsLayout();
  return cell;
}

bool WPJFMCollectionListController::tableViewCanEditRowAtIndexPath(ui::TableView&, const base::IndexPath& indexPath) {
  // Shortcuts cannot be deleted.
  return indexPath.section() >= kCollectionsSection;
}

bool WPJFMCollectionListController::tableViewCanMoveRowAtIndexPath(ui::TableView&, const base::IndexPath& indexPath) {
  // Shortcuts cannot be dragged.
  return indexPath.section() >= kCollectionsSection;
}

base::IndexPath WPJFMCollectionListController::tableViewTargetIndexPathForMoveFromRowAtIndexPath(
    ui::TableView& table, const base::IndexPath& from, const base::IndexPath& proposed) {
  // A collection stays among the collections: a drop above them lands on their first row.
  if (proposed.section() < kCollectionsSection) return {kCollectionsSection, 0};
  // Any drop among the collections is kept as proposed.
  return proposed;
}

void WPJFMCollectionListController::tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView&,
                                                                                 ui::TableViewCellEditingStyle style,
                                                                                 const base::IndexPath& indexPath) {
  // Only deletion is handled; other editing styles change nothing.
  if (style != ui::TableViewCellEditingStyle::Delete) return;
  // Saved when edit mode ends; the fetched results take the row away.
  if (auto collection = collectionAtTableIndexPath(indexPath)) WPJFMMainContext()->deleteObject(collection);
}

void WPJFMCollectionListController::tableViewMoveRowAtIndexPathToIndexPath(ui::TableView&, const base::IndexPath& from,
                                                                           const base::IndexPath& to) {
  // Only moves within the collections count, and a drop on its own row changes nothing.
  if (from.section() < kCollectionsSection || to.section() < kCollectionsSection || from.row() == to.row()) return;
  // The rows in between, in their order from before the move, then in the new order. They keep the
  // orders they had among them, handed out in the new row order: the moved collection takes the order
  // of the row it lands on, the others move up or down by one place, and no two collections share an
  // order (the upload page names a collection by its order).
  const auto& objects = controller_->sections().at(from.section() - 1).objects;
  // Example: rows 1 to 3 hold c1, c2, c3 with orders 4, 7, 9, and c3 moves from row 3 to row 1;
  // the rows become c3, c1, c2 and get 4, 7, 9 in turn.
  const std::size_t low = std::min(from.row(), to.row()), high = std::max(from.row(), to.row());
  std::vector<std::shared_ptr<WPJFMCollection>> rows;
  std::vector<std::int32_t> orders;
  // Rows past the end of the results stop the loop early; the size check below then leaves every
  // order as it was.
  for (std::size_t row = low; row <= high && row < objects.size(); ++row) {
    auto collection = std::dynamic_pointer_cast<WPJFMCollection>(objects[row]);
    // A non-collection object stops the move before any order is changed.
    if (!collection) return;
    rows.push_back(collection);
    orders.push_back(collection->order());
  }
  if (rows.size() != high - low + 1) return;
  auto moved = rows[from.row() - low];
  // The moved collection is erased first, so to.row() - low is its landing index in the shortened
  // list as well.
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(from.row() - low));
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(to.row() - low), moved);
  // Only the orders change here; the save happens when edit mode ends.
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i]->setOrder(orders[i]);
}

void WPJFMCollectionListController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const base::IndexPath& indexPath) {
  auto collection = collectionAtTableIndexPath(indexPath);
  // In edit mode a tap on a collection renames it; a tap on a shortcut does nothing.
  if (isEditing()) {
    if (collection) renameCollection(collection, indexPath);
    return;
  }
  if (isMoveMode()) {
    // The old checkmark is cleared only if its cell is on screen; a cell built later takes its
    // accessory from checkmarkIndexPath_.
    if (checkmarkIndexPath_)
      if (auto old = table.cellForRowAtIndexPath(*checkmarkIndexPath_)) old->setAccessoryType(ui::TableViewCellAccessoryType::None);
    if (auto cell = table.cellForRowAtIndexPath(indexPath)) cell->setAccessoryType(ui::TableViewCellAccessoryType::Checkmark);
    checkmarkIndexPath_ = indexPath;
  }
  // collection is null for a shortcut row.
  chooseRow(indexPath, collection);
}

void WPJFMCollectionListController::chooseRow(const base::IndexPath& indexPath, const std::shared_ptr<WPJFMCollection>& collection) {
  std::weak_ptr<WPJFMCollectionListController> weak = sharedAs<WPJFMCollectionListController>();
  // A collection row passes 0, which applyChoice uses only when the collection is null.
  const std::size_t shortcutRow = indexPath.section() == 0 ? indexPath.row() : 0;
  // The weak pointer makes the deferred choice do nothing if the screen has gone by the time it
  // runs.
  auto apply = [weak, collection, shortcutRow] {
    if (auto self = weak.lock()) self->applyChoice(collection, shortcutRow);
  };
  // Once what is shown over the list has gone (this screen, or an editor above it).
  if (presentingViewController()) dismiss(true, apply);
  else apply();
}

void WPJFMCollectionListController::applyChoice(const std::shared_ptr<WPJFMCollection>& collection, std::size_t shortcutRow) {
  if (isMoveMode()) {
    // A null collection takes every document out of its collection.
    for (const auto& file : filesToMove_) file->setCollection(collection);
    WPJFMScheduleSave(WPJFMMainContext());
  }
  setUserSelectedCollection(collection);
  const WPJFileManagerDefaults defaults;
  // For a collection the stored non-collection type is left as it is.
  std::int64_t type = defaults.nonCollectionType();
  if (!collection) {
    // "Remove From Collection" (row 0 in move mode) shows all documents.
    type = static_cast<std::int64_t>(shortcutRow);
    defaults.setNonCollectionType(type);
  }
  if (auto list = fileListController()) {
    list->setCollectionNonCollectionType(collection, type);
    // Leaves the library list's edit mode once it shows the choice.
    list->setEditing(false, true);
  }
}

// --- adding and renaming

void WPJFMCollectionListController::addCollection(const std::shared_ptr<ui::ModelObject>&) {
  // No title to edit, so the editor starts empty.
  auto editor = WPJFMEditorController::initWithTitleToEdit(std::nullopt);
  editor->setTitlePlaceholder(WPJFMLocalizedString("e.g. Medicines, Technologies..."));
  editor->setFooterTip(WPJFMLocalizedString("Use collections to organize documents."));
  editor->setTitle(WPJFMLocalizedString("Add Collection"));
  // The handler returns true at once, closing the editor; the insert itself runs later on the
  // context's queue.
  editor->setShouldFinishHanlder([](const std::string& title, const std::optional<std::string>&) {
    auto context = WPJFMMainContext();
    // If the context is gone before the block runs, nothing is inserted.
    context->perform([weak = std::weak_ptr(context), title] {
      auto context = weak.lock();
      if (!context) return;
      // One more than the largest order, never the count: after a deletion the count repeats an
      // order, and the upload page names a collection by its order.
      std::int32_t order = 0;
      // Example: orders 0, 1 and 3 give 4, where the count, 3, would repeat an order; with no
      // collections the order is 0.
      for (const auto& existing : WPJFMCollection::collections()) order = std::max(order, existing->order() + 1);
      auto collection = std::dynamic_pointer_cast<WPJFMCollection>(context->insertNewObjectForEntityForName(WPJFMCollection::kEntityName));
      if (!collection) return;
      collection->setName(title);
      collection->setOrder(order);
      // Saved at once rather than when edit mode ends.
      context->save();
    });
    return true;
  });
  WPJFMPresentInNavigationController(sharedAs<ui::ViewController>(), editor, true);
}

void WPJFMCollectionListController::renameCollection(const std::shared_ptr<WPJFMCollection>& collection,
                                                     const base::IndexPath& indexPath) {
  // An unnamed collection is edited as an empty name.
  const std::string oldName = collection->name().value_or("");
  auto editor = WPJFMEditorController::initWithTitleToEdit(oldName);
  editor->setTitlePlaceholder(WPJFMLocalizedString("e.g. Medicines, Technologies"));
  editor->setTitle(WPJFMLocalizedString("Rename Collection"));
  std::weak_ptr<WPJFMCollectionListController> weak = sharedAs<WPJFMCollectionListController>();
  std::weak_ptr<WPJFMCollection> weakCollection = collection;
  // Weak pointers keep the editor's handler from holding the screen or the collection alive.
  editor->setShouldFinishHanlder([weak, weakCollection, oldName, indexPath](const std::string& title, const auto&) {
    auto self = weak.lock();
    auto collection = weakCollection.lock();
    // An unchanged name, or a screen or collection that has gone, closes the editor with nothing
    // done.
    if (title == oldName || !self || !collection) return true;
    auto context = collection->managedObjectContext();
    if (!context) return true;
    // A new collection under the new name (the name is its sync identity) with the same order and documents.
    auto renamed = collection->cloneWithNewName(title);
    // The old collection is deleted and the change saved before the clone's row is looked up.
    context->deleteObject(collection);
    context->save();
    // Ending edit mode also hides the tip and schedules a save.
    self->setEditing(false, true);
    auto table = self->tableView();
    std::optional<base::IndexPath> path;
    // The clone's row when the fetched results already hold it; otherwise the tapped path is used.
    if (auto frcPath = self->controller_->indexPathForObject(renamed)) path = toTable(*frcPath);
    if (path) {
      table->reloadRowsAtIndexPaths({*path}, ui::TableViewRowAnimation::Fade);
      table->selectRowAtIndexPath(*path, true);
    }
    // Choosing the renamed collection stores it and shows it in the library list.
    self->chooseRow(path.value_or(indexPath), renamed);
    return true;
  });
  WPJFMPresentInNavigationController(sharedAs<ui::ViewController>(), editor, true);
}

// --- following the collections

void WPJFMCollectionListController::controllerWillChangeContent(store::FetchedResultsController&) {
  // Opens the batch that controllerDidChangeContent closes.
  if (isViewLoaded()) tableView()->beginUpdates();
}

void WPJFMCollectionListController::controllerDidChangeSection(store::FetchedResultsController&,
                                                               const store::FetchedResultsSectionInfo&, std::size_t sectionIndex,
                                                               store::FetchedResultsChangeType type) {
  if (!isViewLoaded()) return;
  // The + 1 turns a fetched section index into its table section.
  if (type == store::FetchedResultsChangeType::Insert) tableView()->insertSections({sectionIndex + 1}, kAnimation);
  else if (type == store::FetchedResultsChangeType::Delete) tableView()->deleteSections({sectionIndex + 1}, kAnimation);
}

void WPJFMCollectionListController::controllerDidChangeObject(store::FetchedResultsController&, const store::ManagedObjectPtr&,
                                                              std::optional<base::IndexPath> indexPath,
                                                              store::FetchedResultsChangeType type,
                                                              std::optional<base::IndexPath> newIndexPath) {
  // Whichever collection went, the stored choice is cleared.
  if (type == store::FetchedResultsChangeType::Delete) setUserSelectedCollection(nullptr);
  // Before the view is loaded there is no table to update.
  if (!isViewLoaded()) return;
  auto table = tableView();
  switch (type) {
    case store::FetchedResultsChangeType::Insert:
      if (newIndexPath) table->insertRowsAtIndexPaths({toTable(*newIndexPath)}, kAnimation);
      break;
    case store::FetchedResultsChangeType::Delete:
      if (indexPath) table->deleteRowsAtIndexPaths({toTable(*indexPath)}, kAnimation);
      break;
    case store::FetchedResultsChangeType::Move:
      // A move is shown as a deletion at the old path and an insertion at the new one.
      if (indexPath) table->deleteRowsAtIndexPaths({toTable(*indexPath)}, kAnimation);
      if (newIndexPath) table->insertRowsAtIndexPaths({toTable(*newIndexPath)}, kAnimation);
      break;
    case store::FetchedResultsChangeType::Update:
      if (indexPath) table->reloadRowsAtIndexPaths({toTable(*indexPath)}, kAnimation);
      break;
  }
}

void WPJFMCollectionListController::controllerDidChangeContent(store::FetchedResultsController&) {
  // Closes the batch opened in controllerWillChangeContent.
  if (isViewLoaded()) tableView()->endUpdates();
}
