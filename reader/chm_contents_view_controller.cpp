/*
 * Shared base of the bookmark and notes lists: subclasses call makeFetchedResultsController with
 * their entity, sorts and sections, and it fetches only listedFile()'s records from the main
 * context with this controller as delegate. It also builds the red-symbol empty placeholder,
 * refreshes the Close item on appearance and trait changes, dims the search bar while editing, and
 * hides separators, search bar and toolbar while the list is empty. A tapped row's page position
 * goes to didSelectPagePositionHandler_.
 */
#include "reader/chm_contents_view_controller.h"

#include "engine/chm_document.h"
#include "filelib/wpjfm_data_center.h"
#include "platform/dispatch/queue.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "reader/chm_reader_state.h"
#include "toolkit/table/wpj_placeholder_view_controller.h"
#include "toolkit/ui/view_controller_extensions.h"

namespace {
constexpr std::size_t kFetchBatchSize = 20;
}

CHMContentsViewController::CHMContentsViewController() : WPJCoreDataTableViewController(ui::TableViewStyle::Plain, true) {
  CHMRegisterRecordClasses();
}

store::Predicate CHMContentsViewController::predicateForFilename(const std::optional<std::string>& filename) {
  // With no book to list the predicate matches nothing, so the list is empty rather than showing
  // every book's records.
  if (!filename) return store::Predicate::predicateWithFormat("FALSEPREDICATE");
  // Records with no page path are left out, so every row has a section key.
  return store::Predicate::predicateWithFormat("file.filename = %@ && pagePath != nil", {*filename});
}

std::shared_ptr<CHMFile> CHMContentsViewController::currentDocumentFile() {
  auto document = CHMDocument::currentDocument();
  // None when no document is open or its reader state has no file.
  return document ? CHMReaderState::file(*document) : nullptr;
}

std::shared_ptr<store::FetchedResultsController> CHMContentsViewController::makeFetchedResultsController(
    const std::string& entityName, std::vector<store::SortDescriptor> sortDescriptors,
    std::optional<std::string> sectionNameKeyPath, const std::string& cacheName) {
  auto file = listedFile();
  auto request = store::FetchRequest::fetchRequestWithEntityName(entityName);
  request.predicate = predicateForFilename(file ? file->filename() : std::nullopt);
  request.sortDescriptors = std::move(sortDescriptors);
  request.fetchBatchSize = kFetchBatchSize;
  // The named cache is deleted before each build, as the predicate and sorts may differ from the
  // cached fetch.
  store::FetchedResultsController::deleteCacheWithName(cacheName);
  auto controller = store::FetchedResultsController::initWithFetchRequest(
      request, WPJFMDataCenter::sharedCenter()->mainManagedObjectContext(), std::move(sectionNameKeyPath), cacheName);
  // Needs this controller to be owned by a shared pointer.
  controller->setDelegate(std::static_pointer_cast<store::FetchedResultsControllerDelegate>(sharedAs<CHMContentsViewController>()));
  // The fetch runs before the controller is returned, so rows exist on first use.
  controller->performFetch();
  return controller;
}

std::shared_ptr<CHMManagedPagePosition> CHMContentsViewController::pagePositionAtIndexPath(const base::IndexPath& indexPath) {
  return std::dynamic_pointer_cast<CHMManagedPagePosition>(rowItemAtIndexPath(indexPath));
}

std::shared_ptr<ui::ViewController> CHMContentsViewController::makeEmptyPlaceholder(const std::string& title,
                                                                                const std::string& description,
                                                                                const std::string& symbolName) {
  auto placeholder = WPJPlaceholderViewController::init();
  placeholder->setTitle(title);
  placeholder->descriptionLabel()->setText(description);
  ui::SymbolConfiguration size;
  size.pointSize = 96;
  placeholder->imageView()->setImage(ui::Image::systemImageNamed(symbolName, size)
                                         ->imageWithTintColor(ui::Color::systemRedColor())
                                         ->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysOriginal));
  return placeholder;
}

// --- the Close item

void CHMContentsViewController::updateCloseItem() {
  wpj_updateCloseItem(sharedAs<ui::ViewController>(),
                      ui::TargetAction::member(sharedAs<CHMContentsViewController>(), &CHMContentsViewController::close));
}

void CHMContentsViewController::close(const std::shared_ptr<ui::ModelObject>&) { dismiss(true); }

void CHMContentsViewController::viewWillAppear(bool animated) {
  WPJCoreDataTableViewController::viewWillAppear(animated);
  updateCloseItem();
}

void CHMContentsViewController::traitCollectionDidChange(const std::optional<ui::TraitCollection>& previous) {
  WPJCoreDataTableViewController::traitCollectionDidChange(previous);
  updateCloseItem();
}

// --- editing and the empty list

void CHMContentsViewController::setEditing(bool editing, bool animated) {
  WPJCoreDataTableViewController::setEditing(editing, animated);
  if (!searchController()) return;
  auto bar = searchController()->searchBar();
  // While editing, the search bar ignores touches and is drawn at half opacity.
  bar->setUserInteractionEnabled(!editing);
  bar->setAlpha(editing ? 0.5 : 1.0);
}

void CHMContentsViewController::didAddEmptyPlaceholderViewController() {
  tableView()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  if (searchController()) searchController()->searchBar()->setHidden(true);
  if (auto navigation = navigationController()) navigation->setToolbarHidden(true, true);
  if (!isEditing()) return;
  // The table is answering a question about its rows (often in the middle of a batch): editing ends
  // once it is done.
  std::weak_ptr<CHMContentsViewController> weak = sharedAs<CHMContentsViewController>();
  // Editing ends on a later main-queue turn, and only if the list is still empty then; a row added
  // in the same batch keeps editing on.
  dispatch::Queue::main().async([weak] {
    if (auto self = weak.lock(); self && self->isEmpty()) self->setEditing(false, true);
  });
}

void CHMContentsViewController::didRemoveEmptyPlaceholderViewController() {
  tableView()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
  if (searchController()) searchController()->searchBar()->setHidden(false);
  if (auto navigation = navigationController()) navigation->setToolbarHidden(false, true);
}

// --- rows and sections

std::optional<std::string> CHMContentsViewController::sectionTitleForSection(std::size_t section) {
  if (asSearchResultsController()) return std::nullopt;
  auto frc = fetchedResultsController();
  if (!frc || section >= frc->sections().size()) return std::nullopt;
  const store::FetchedResultsSectionInfo& info = frc->sections()[section];
  auto document = CHMDocument::currentDocument();
  auto listed = listedFile();
  auto reading = document ? CHMReaderState::file(*document) : nullptr;
  // When the listed book is the open one, headers come from the open document's contents map keyed
  // by page path; a missing map or path gives no title.
  if (document && listed && reading && listed->filename() == reading->filename()) {
    const auto& map = document->tableOfContentsPathItemMap();
    if (!map) return std::nullopt;
    auto found = map->find(info.name);
    return found != map->end() ? found->second->title() : std::nullopt;
  }
  // For another book, the title stored on the section's first record is used.
  if (info.objects.empty()) return std::nullopt;
  auto first = std::dynamic_pointer_cast<CHMManagedPagePosition>(info.objects.front());
  return first ? first->pageTitle() : std::nullopt;
}

void CHMContentsViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const base::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  auto position = pagePositionAtIndexPath(indexPath);
  // The handler runs only when set and when the row holds a page position; the row is deselected
  // either way.
  if (didSelectPagePositionHandler_ && position) didSelectPagePositionHandler_(*this, tableView, indexPath, position);
}
