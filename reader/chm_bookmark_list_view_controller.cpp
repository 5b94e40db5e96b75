/*
 * Builds the bookmarks list on the shared contents list: the constructor registers the cell and
 * the searched key, fetchedResultsController builds and keeps one fetch of the listed book's
 * bookmarks grouped by page path, and the row callbacks fill cells and delete records. Unlike the
 * notes list, deletion runs later on the record's context queue and then takes the record out of
 * any shown search results.
 */
#include "reader/chm_bookmark_list_view_controller.h"

#include "platform/ui/navigation_item.h"
#include "platform/ui/tab_bar_item.h"
#include "reader/chm_bookmark_cell.h"
#include "reader/chm_localized_string.h"

std::shared_ptr<CHMBookmarkListViewController> CHMBookmarkListViewController::init() {
  return std::make_shared<CHMBookmarkListViewController>();
}

CHMBookmarkListViewController::CHMBookmarkListViewController() {
  setTitle(CHMLocalizedString("Bookmarks"));
  setTabBarItem(ui::TabBarItem::initWithTitle(title(), ui::Image::systemImageNamed("bookmark"), 0));
  setReusableCellClass(ui::TableViewCell::factory<CHMBookmarkCell>());
  setReusableCellIdentifier(CHMBookmarkCell::kReuseIdentifier);
  setKeyPathsToSearch({"content"});
}

std::shared_ptr<store::FetchedResultsController> CHMBookmarkListViewController::fetchedResultsController() {
  // Kept by the base class once built; this list has no sort modes, so nothing here clears it.
  if (auto existing = WPJCoreDataTableViewController::fetchedResultsController()) return existing;
  // Page paths in the order people read numbers ("/ch2" before "/ch10"), as the notes list's chapters.
  auto controller = makeFetchedResultsController(
      CHMBookmark::kEntityName, {store::SortDescriptor::localizedStandard("pagePath"), {"date", false}}, "pagePath", kCacheName);
  setFetchedResultsController(controller);
  return controller;
}

void CHMBookmarkListViewController::viewDidLoad() {
  CHMContentsViewController::viewDidLoad();
  navigationItem()->setRightBarButtonItem(editButtonItem());
}

std::shared_ptr<ui::ViewController> CHMBookmarkListViewController::emptyPlaceholderViewController() {
  return makeEmptyPlaceholder(CHMLocalizedString("Adding Bookmarks..."),
                              CHMLocalizedString("Tap and hold on a word. You can extend the selection to include an "
                                                 "entire passage. Then Tap “Bookmark” button to mark the current position."),
                              "bookmark.fill");
}

std::shared_ptr<ui::TableViewCell> CHMBookmarkListViewController::tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                                                const base::IndexPath& indexPath) {
  // The static cast relies on the cell class registered in the constructor.
  auto cell = std::static_pointer_cast<CHMBookmarkCell>(reusableCellForIndexPath(indexPath));
  cell->setBookmark(std::dynamic_pointer_cast<CHMBookmark>(rowItemAtIndexPath(indexPath)));
  return cell;
}

void CHMBookmarkListViewController::tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView&,
                                                                                ui::TableViewCellEditingStyle style,
                                                                                const base::IndexPath& indexPath) {
  if (style != ui::TableViewCellEditingStyle::Delete) return;
  auto bookmark = rowItemAtIndexPath(indexPath);
  auto context = bookmark ? bookmark->managedObjectContext() : nullptr;
  // Nothing is deleted for a row with no item or no context.
  if (!context) return;
  // The block holds the controller weakly but the context and record strongly, so the deletion
  // still happens if the list goes away first.
  std::weak_ptr<CHMBookmarkListViewController> weak = sharedAs<CHMBookmarkListViewController>();
  context->perform([weak, context, bookmark] {
    context->deleteObject(bookmark);
    context->save();  // a failed save is not reported
    // The fetched results follow the deletion; shown search results are not refreshed by it.
    if (auto self = weak.lock()) self->removeSearchResult(bookmark);
  });
}
