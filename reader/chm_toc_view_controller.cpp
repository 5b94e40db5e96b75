/*
 * Shows the current book's contents tree as a single-section table whose rows are the tree's open
 * entries, flattened in display order and cached in visibleItems_. Opening or closing a branch
 * changes the expanded flag on the tree's node. The row list is then read again from the root. The
 * table either inserts or deletes just the affected rows or reloads. The first visible row is
 * saved to the reader state when the panel disappears. When it appears again, that row is scrolled
 * to once the table has a size.
 */
#include "reader/chm_toc_view_controller.h"

#include <algorithm>
#include <utility>

#include "platform/ui/animation.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/tab_bar_item.h"
#include "reader/chm_localized_string.h"
#include "reader/chm_reader_state.h"
#include "toolkit/ui/view_controller_extensions.h"

std::shared_ptr<CHMTOCViewController> CHMTOCViewController::init() { return std::make_shared<CHMTOCViewController>(); }

CHMTOCViewController::CHMTOCViewController() : WPJTableViewController(ui::TableViewStyle::Plain, true) {
  // The search filter reads this key path through valueForKeyPathOfRowItem, so matching is by
  // entry title.
  setKeyPathsToSearch({"title"});
  setReusableCellClass(ui::TableViewCell::factory<CHMTOCCell>());
  setReusableCellIdentifier(CHMTOCCell::kReuseIdentifier);
  setTitle(CHMLocalizedString("Contents"));
  setTabBarItem(ui::TabBarItem::initWithTitle(title(), ui::Image::systemImageNamed("list.bullet.indent"), 0));
  // The document is held weakly and the root strongly; without a document root_ stays null,
  // visibleItems_ stays empty and the table has no sections.
  auto document = CHMDocument::currentDocument();
  document_ = document;
  root_ = document ? document->rootTOCItem() : nullptr;
  if (root_) {
    // Counted once here; isExpandedAll compares the row count against this number.
    numAllItems_ = root_->numberOfAllItems();
    visibleItems_ = root_->expandedChildren();
  }
}

// --- rows

const CHMTOCViewController::Items& CHMTOCViewController::allRowItems() {
  // A static empty list lets the returned reference stay valid when there is no tree.
  static const Items none;
  return visibleItems_ ? *visibleItems_ : none;
}

std::size_t CHMTOCViewController::numberOfSections() { return visibleItems_ ? 1 : 0; }

base::Value CHMTOCViewController::valueForKeyPathOfRowItem(const CHMTOCItem& item, const std::string& keyPath) const {
  // Any other key path, or an entry without a title, yields an empty value.
  if (keyPath == "title" && item.title()) return base::Value(*item.title());
  return {};
}

// For example, 120 entries counted at construction and 120 rows shown means every branch is open.
bool CHMTOCViewController::isExpandedAll() const { return visibleItems_ && visibleItems_->size() == numAllItems_; }

void CHMTOCViewController::updateVisibleItems() {
  if (root_) visibleItems_ = root_->expandedChildren();
  // toggleItem_ is null until viewDidLoad, so before then only the rows change.
  if (toggleItem_) toggleItem_->setTitle(CHMLocalizedString(isExpandedAll() ? "Collapse All" : "Expand All"));
}

// --- the view

void CHMTOCViewController::viewDidLoad() {
  WPJTableViewController::viewDidLoad();
  // The initial title matches the tree's state at load, since branches keep their open state on
  // the nodes.
  toggleItem_ = ui::BarButtonItem::initWithTitle(CHMLocalizedString(isExpandedAll() ? "Collapse All" : "Expand All"),
                                                 ui::BarButtonItemStyle::Plain,
                                                 ui::TargetAction::member(sharedAs<CHMTOCViewController>(), &CHMTOCViewController::toggleTOC));
  navigationItem()->setRightBarButtonItem(toggleItem_);
}

void CHMTOCViewController::updateCloseItem() {
  wpj_updateCloseItem(sharedAs<ui::ViewController>(), ui::TargetAction::member(sharedAs<CHMTOCViewController>(), &CHMTOCViewController::close));
}

void CHMTOCViewController::close(const std::shared_ptr<ui::ModelObject>&) { dismiss(true); }

void CHMTOCViewController::traitCollectionDidChange(const std::optional<ui::TraitCollection>& previous) {
  WPJTableViewController::traitCollectionDidChange(previous);
  updateCloseItem();
}

void CHMTOCViewController::viewWillAppear(bool animated) {
  WPJTableViewController::viewWillAppear(animated);
  updateCloseItem();
  auto document = document_.lock();
  // Cleared first so a row saved during an earlier appearance is never reused; the search results
  // panel and a closed book restore nothing.
  rowToScrollTo_.reset();
  if (asSearchResultsController() || !document) return;
  rowToScrollTo_ = CHMReaderState::firstVisbleTOCIndexPath(*document);
  scrollToRememberedRow();
}

void CHMTOCViewController::viewDidLayoutSubviews() {
  WPJTableViewController::viewDidLayoutSubviews();
  // Retried after layout because in viewWillAppear the table may still have zero width or height,
  // which makes the scroll return early.
  scrollToRememberedRow();
}

void CHMTOCViewController::scrollToRememberedRow() {
  auto table = tableView();
  // A popover's panel appears before it is given its size: the rows' heights follow their titles
  // laid out at the table's width, so a row's place is known only once the table has one.
  if (!rowToScrollTo_ || table->bounds().width() <= 0 || table->bounds().height() <= 0) return;
  // std::exchange empties the slot, so the scroll happens once per appearance.
  base::IndexPath first = *std::exchange(rowToScrollTo_, std::nullopt);
  // The saved path may point past the current rows, for example after branches were closed, so it
  // is checked before scrolling.
  if (first.section() < table->numberOfSections() && first.row() < table->numberOfRowsInSection(first.section()))
    table->scrollToRowAtIndexPath(first, ui::TableViewScrollPosition::Top, false);
}

void CHMTOCViewController::viewWillDisappear(bool animated) {
  WPJTableViewController::viewWillDisappear(animated);
  auto document = document_.lock();
  if (!document) return;
  auto visible = tableView()->indexPathsForVisibleRows();
  // No visible row, or a match not found among the tree's rows, stores none.
  CHMReaderState::setFirstVisbleTOCIndexPath(*document, visible.empty() ? std::nullopt : treeIndexPath(visible.front()));
}

std::optional<base::IndexPath> CHMTOCViewController::treeIndexPath(const base::IndexPath& shown) {
  if (!asSearchResultsController()) return shown;
  // The table lists matches: the next panel opens on the tree, at the match's own row.
  auto item = rowItemAtIndexPath(shown);
  if (!item || !visibleItems_) return std::nullopt;
  // Matches are compared by pointer, so an entry inside a closed branch is not found.
  auto found = std::find(visibleItems_->begin(), visibleItems_->end(), item);
  if (found == visibleItems_->end()) return std::nullopt;
  return base::IndexPath{0, static_cast<std::size_t>(found - visibleItems_->begin())};
}

// --- the table

std::shared_ptr<ui::TableViewCell> CHMTOCViewController::tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                                       const base::IndexPath& indexPath) {
  auto cell = std::static_pointer_cast<CHMTOCCell>(reusableCellForIndexPath(indexPath));
  // Set on every dequeue because cells are reused.
  cell->setDelegate(std::static_pointer_cast<CHMTOCCellDelegate>(sharedAs<CHMTOCViewController>()));
  // While filtering, the search bar's text goes to the cell along with the entry.
  if (asSearchResultsController()) cell->setItem(rowItemAtIndexPath(indexPath), searchController()->searchBar()->text());
  else cell->setItem(rowItemAtIndexPath(indexPath));
  return cell;
}

std::optional<double> CHMTOCViewController::tableViewHeightForRowAtIndexPath(ui::TableView& table, const base::IndexPath& indexPath) {
  // Above kLargeRowCount rows, every row gets the minimum height and no title is measured.
  if (allRowItems().size() > kLargeRowCount) return CHMTOCCell::kMinimumRowHeight;
  auto item = rowItemAtIndexPath(indexPath);
  // Height is measured from the title at the table's current width.
  return item ? CHMTOCCell::heightForTOCItem(*item, table.bounds().width()) : CHMTOCCell::kMinimumRowHeight;
}

void CHMTOCViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const base::IndexPath& indexPath) {
  auto item = rowItemAtIndexPath(indexPath);
  if (!item) return;
  // A chapter without a page of its own opens or closes instead.
  if (item->path().value_or("").empty() && item->hasChildren()) {
    // The cell is null when the row is off screen; toggleItem then skips the button animation.
    toggleItem(item, dynamic_cast<CHMTOCCell*>(table.cellForRowAtIndexPath(indexPath).get()));
    return;
  }
  // An entry with a page, or a leaf, goes to the owner's handler if one is set.
  if (didSelectTOCItemHandler_) didSelectTOCItemHandler_(*this, table, indexPath, item);
}

// --- opening and closing

void CHMTOCViewController::toggleButtonDidTapAtCell(CHMTOCCell& cell) { toggleItem(cell.item(), &cell); }

void CHMTOCViewController::toggleItem(const std::shared_ptr<CHMTOCItem>& item, CHMTOCCell* cell) {
  if (!item || !item->hasChildren() || !visibleItems_) return;
  auto found = std::find(visibleItems_->begin(), visibleItems_->end(), item);
  std::optional<std::size_t> row;
  // row stays empty when the entry is not a tree row, which forces a reload below.
  if (found != visibleItems_->end()) row = static_cast<std::size_t>(found - visibleItems_->begin());
  std::size_t changed;
  bool largeBefore = visibleItems_->size() > kLargeRowCount;
  bool opening = !item->isExpanded();
  if (opening) {
    item->setExpanded(true);
    // Counted after opening, so open sub-branches are included; the closing branch counts before
    // collapsing, giving the same rows that disappear.
    changed = item->expandedChildren().size();
  } else {
    changed = item->expandedChildren().size();
    item->setExpanded(false);
  }
  // Rows are refreshed before the table update so the row counts match the inserts or deletes.
  updateVisibleItems();
  // Without a loaded view only the model changes.
  if (!isViewLoaded()) return;
  auto table = tableView();
  // While matches are shown the table lists them, not the tree: it reads its rows again. So it does
  // when the rows cross the size where every row's height changes (measured or fixed): the platform's
  // table would ask every height again in the update, this one asks only for the changed rows'.
  bool largeAfter = visibleItems_->size() > kLargeRowCount;
  if (asSearchResultsController() || !row || changed > kLargeRowCount || largeBefore != largeAfter) {
    table->reloadData();
    return;
  }
  std::vector<base::IndexPath> rows;
  rows.reserve(changed);
  // The branch's rows follow its own row directly: an entry at row 5 with 3 open descendants
  // affects rows 6, 7 and 8.
  for (std::size_t i = 1; i <= changed; ++i) rows.push_back({0, *row + i});
  table->performBatchUpdates([&] {
    if (opening) table->insertRowsAtIndexPaths(rows, ui::TableViewRowAnimation::Top);
    else table->deleteRowsAtIndexPaths(rows, ui::TableViewRowAnimation::Top);
  });
  // The cell's toggle button updates after the rows, animated over kToggleAnimationDuration.
  if (cell) ui::animate(kToggleAnimationDuration, [cell] { cell->updateToggleButton(); });
}

void CHMTOCViewController::toggleTOC(const std::shared_ptr<ui::ModelObject>&) {
  if (!root_) return;
  // When every entry is open this collapses; otherwise it goes through the expanding path.
  if (isExpandedAll()) root_->collapseChildren();
  else root_->allExpandedChildren();
  updateVisibleItems();
  // A full reload is used here because any number of rows may have changed.
  if (isViewLoaded()) tableView()->reloadData();
}
