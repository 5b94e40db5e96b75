/*
 * Runs the whole-book search panel: the field's Search button calls search(), which cancels any
 * running operation, reads the current document's search record and queues a new operation that
 * starts one page past the recorded index. Reports come back through searchDidReport, which
 * ignores any operation but the current one and adds the new sections to the table. Appearing
 * restores the recorded term, hits and scroll place and restarts a search with pages left.
 * Disappearing cancels the search and stores the top visible row in the record. Typing clears the
 * record, so the next search starts again at the first page.
 */
#include "reader/chm_search_view_controller.h"

#include <set>

#include "engine/chm_document.h"
#include "platform/base/string_format.h"
#include "platform/dispatch/queue.h"
#include "platform/ui/font.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "reader/chm_localized_string.h"
#include "reader/chm_search_cell.h"
#include "toolkit/ui/view_controller_extensions.h"

std::shared_ptr<CHMSearchViewController> CHMSearchViewController::init() { return std::make_shared<CHMSearchViewController>(); }

// The queue is made once per panel; each search is one operation added to it.
CHMSearchViewController::CHMSearchViewController() : searchQueue_(CHMSearchOperation::makeSearchQueue()) {
  // Reading the record here lets viewDidLoad put the recorded term into the field.
  updateSearchPrivateFields();
}

// The handler holds the panel only weakly, so a report arriving after this point finds no panel
// and is dropped.
CHMSearchViewController::~CHMSearchViewController() { cancelSearch(); }

// --- the recorded search

void CHMSearchViewController::updateSearchPrivateFields() {
  auto document = CHMDocument::currentDocument();
  auto info = document ? document->lastSearchInfo() : nullptr;
  if (!info) {
    // Only the index resets here; the term and hits from before stay, and a search started now
    // begins at page 0 (-1 + 1).
    lastSearchedTOCIndex_ = -1;
    return;
  }
  searchTerm_ = info->searchTerm;
  searchResults_ = info->searchResult;
  firstVisibleIndexPath_ = info->firstVisibleIndexPath;
  // A record without an index counts as nothing searched yet.
  lastSearchedTOCIndex_ = info->lastSearchedTOCIndex.value_or(-1);
}

std::int64_t CHMSearchViewController::lastSpineIndex() {
  auto document = CHMDocument::currentDocument();
  if (!document || !document->spine()) return -1;
  // A spine of 10 pages gives 9; an empty spine gives -1, the same as no spine.
  return static_cast<std::int64_t>(document->spine()->size()) - 1;
}

std::size_t CHMSearchViewController::hitCount() const {
  std::size_t count = 0;
  // The count sums the rows of every group, one hit per row.
  if (searchResults_)
    for (const auto& group : *searchResults_) count += group->contents.size();
  return count;
}

// --- the view

void CHMSearchViewController::loadView() {
  auto view = ui::View::initWithFrame({});
  view->setBackgroundColor(ui::Color::systemBackgroundColor());
  tableView_ = ui::TableView::initWithFrame({}, ui::TableViewStyle::Plain);
  // Rows size themselves to their summaries; the estimate of 48 only serves before a row is
  // measured.
  tableView_->setEstimatedRowHeight(48);
  tableView_->setRowHeight(ui::TableView::kAutomaticDimension);
  tableView_->registerCellClass(ui::TableViewCell::factory<CHMSearchCell>(), CHMSearchCell::kReuseIdentifier);
  auto self = sharedAs<CHMSearchViewController>();
  tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
  view->addSubview(tableView_);
  setView(view);
}

void CHMSearchViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // The width of 320 is provisional; viewDidLayoutSubviews stretches the field to the navigation
  // bar.
  searchBar_ = ui::SearchBar::initWithFrame(ui::Rect::make(0, 0, 320, ui::SearchBar::kHeight));
  searchBar_->setPlaceholder(CHMLocalizedString("Search Whole Document"));
  searchBar_->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
  searchBar_->setAutocorrectionType(ui::TextAutocorrectionType::No);
  // The recorded term, if there is one, refills the field.
  searchBar_->setText(searchTerm_.value_or(""));
  searchBar_->setDelegate(std::static_pointer_cast<ui::SearchBarDelegate>(sharedAs<CHMSearchViewController>()));
  navigationItem()->setTitleView(searchBar_);

  // The status line: the indicator, the label centred between flexible spaces, and a space as wide as
  // the indicator's item on the right so that the label stays in the middle.
  activityIndicator_ = ui::ActivityIndicator::initWithStyle(ui::ActivityIndicatorStyle::Medium);
  auto indicatorItem = ui::BarButtonItem::initWithCustomView(activityIndicator_);
  indicatorItem->setWidth(kIndicatorItemWidth);
  statusLabel_ = std::make_shared<ui::Label>();
  statusLabel_->setFont(ui::Font::boldSystemFontOfSize(15));
  statusLabel_->setBackgroundColor(ui::Color::clearColor());
  statusLabel_->setTextAlignment(ui::TextAlignment::Center);
  auto statusItem = ui::BarButtonItem::initWithCustomView(statusLabel_);
  statusItem->setWidth(kStatusItemWidth);
  setToolbarItems({indicatorItem, ui::BarButtonItem::flexibleSpaceItem(), statusItem, ui::BarButtonItem::flexibleSpaceItem(),
                   ui::BarButtonItem::fixedSpaceItem(kIndicatorItemWidth)});
}

void CHMSearchViewController::viewDidLayoutSubviews() {
  ui::ViewController::viewDidLayoutSubviews();
  // The table fills the whole view.
  tableView_->setFrame(view()->bounds());
  // The field is as wide as the bar lets it be.
  if (auto navigation = navigationController()) searchBar_->setFrame(navigation->navigationBar()->bounds());
}

void CHMSearchViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // The status line is the navigation stack's toolbar.
  if (auto navigation = navigationController()) navigation->setToolbarHidden(false);
  wpj_updateCloseItem(sharedAs<ui::ViewController>(),
                      ui::TargetAction::member(sharedAs<CHMSearchViewController>(), &CHMSearchViewController::cancel));
}

void CHMSearchViewController::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  // Without a term the record is read again; still without one, the field takes focus on a later
  // main-queue turn and nothing is searched.
  if (!searchTerm_) updateSearchPrivateFields();
  if (!searchTerm_) {
    std::weak_ptr<CHMSearchViewController> weak = sharedAs<CHMSearchViewController>();
    // The weak capture lets a panel that has gone away skip the focus request.
    dispatch::Queue::main().async([weak] {
      if (auto self = weak.lock()) self->searchBar_->becomeFirstResponder();
    });
    return;
  }
  std::int64_t last = lastSpineIndex();
  bool hasHits = searchResults_ && !searchResults_->empty();
  // With hits, a record stopped at page 3 of a 10-page spine (last index 9) is unfinished. Without
  // hits, any index but the last counts as unfinished, so a record at -1 searches again.
  bool incomplete = hasHits ? static_cast<std::uint64_t>(lastSearchedTOCIndex_) < static_cast<std::uint64_t>(last)
                            : lastSearchedTOCIndex_ != last;
  // The restored place is scrolled to before a continued search adds sections below it.
  if (hasHits) scrollToFirstVisibleIndexPath();
  if (incomplete) search();
  else updateToolbarIsSearchFinish(true, false);
}

void CHMSearchViewController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  // The search stops with the panel; viewDidAppear starts it again if the record shows pages left.
  cancelSearch();
  auto document = CHMDocument::currentDocument();
  auto info = document ? document->lastSearchInfo() : nullptr;
  auto visible = tableView_->indexPathsForVisibleRows();
  // Only the top visible row is kept, in the record, for scrollToFirstVisibleIndexPath on the next
  // opening.
  if (info && !visible.empty()) info->firstVisibleIndexPath = visible.front();
}

void CHMSearchViewController::scrollToFirstVisibleIndexPath() {
  if (!firstVisibleIndexPath_) return;
  const base::IndexPath& path = *firstVisibleIndexPath_;
  // A stored path beyond the loaded table, such as section 5 when there are 3 groups, scrolls
  // nowhere.
  if (path.section() >= tableView_->numberOfSections() || path.row() >= tableView_->numberOfRowsInSection(path.section())) return;
  tableView_->scrollToRowAtIndexPath(path, ui::TableViewScrollPosition::Top, false);
}

void CHMSearchViewController::cancel(const std::shared_ptr<ui::ModelObject>&) { dismiss(true); }

// --- searching

void CHMSearchViewController::cancelSearch() {
  if (searchOperation_) searchOperation_->cancel();
}

void CHMSearchViewController::search() {
  // Searching hides the keyboard.
  if (searchBar_) searchBar_->resignFirstResponder();
  cancelSearch();
  // The term and the place of the recorded search (without a record: from the start, term kept).
  auto document = CHMDocument::currentDocument();
  auto info = document ? document->lastSearchInfo() : nullptr;
  if (info) searchTerm_ = info->searchTerm;
  // The term comes from the record when there is one; the index is the record's, or -1 without a
  // record, so such a search starts at page 0.
  lastSearchedTOCIndex_ = info ? info->lastSearchedTOCIndex.value_or(-1) : -1;
  // Before the view loads there is no field, and the kept term is searched again.
  std::string text = searchBar_ ? searchBar_->text() : searchTerm_.value_or("");
  // Searching the same term when the record has already reached the last page finds nothing new,
  // so only the final status is shown.
  if (searchTerm_ == text && lastSearchedTOCIndex_ == lastSpineIndex()) {
    updateToolbarIsSearchFinish(true, false);
    return;
  }
  // A search from the start drops the old hits; a continued one keeps them and adds its groups
  // after them.
  if (lastSearchedTOCIndex_ == -1) {
    searchResults_.reset();
    if (tableView_) tableView_->reloadData();
  }
  auto operation = CHMSearchOperation::init();
  operation->setSearchTerm(text);
  // With a recorded index of 4, searching resumes at page 5.
  operation->setSearchFromTOCIndex(lastSearchedTOCIndex_ + 1);
  std::weak_ptr<CHMSearchViewController> weak = sharedAs<CHMSearchViewController>();
  // Both captures are weak: the handler keeps neither the panel nor the operation alive, and the
  // operation it names lets searchDidReport check that it is still current.
  std::weak_ptr<CHMSearchOperation> reporting = operation;
  operation->setSearchingHandler([weak, reporting](CHMSharedSearchResultGroups groups, bool finished) {
    auto self = weak.lock();
    auto from = reporting.lock();
    if (self && from) self->searchDidReport(*from, std::move(groups), finished);
  });
  searchOperation_ = operation;
  searchQueue_->addOperation(operation);
  // The indicator turns and the status line counts the hits kept so far.
  updateToolbarIsSearchFinish(false, false);
}

void CHMSearchViewController::searchDidReport(const CHMSearchOperation& operation, CHMSharedSearchResultGroups groups,
                                              bool finished) {
  // A search that was replaced (a new term typed, Search pressed again) may still be reporting what it
  // found before it saw the cancel: only the panel's current search changes the list.
  if (&operation != searchOperation_.get()) return;
  // A report without any group list empties the table and blanks the status label.
  if (!groups) {
    searchResults_.reset();
    if (tableView_) tableView_->reloadData();
    updateToolbarIsSearchFinish(finished, true);
    return;
  }
  // An empty list of groups changes nothing but the status line.
  if (!groups->empty()) {
    std::size_t old = searchResults_ ? searchResults_->size() : 0;
    searchResults_ = std::move(groups);
    std::size_t now = searchResults_->size();
    // The reported list replaces the panel's. On a loaded table only sections past the old count
    // are inserted: old 3, now 5 inserts sections 3 and 4. A shorter list reloads the table, and
    // an equal count leaves the table as it is.
    if (tableView_ && tableView_->hasLoadedData()) {
      if (now > old) {
        std::set<std::size_t> inserted;
        for (std::size_t section = old; section < now; ++section) inserted.insert(section);
        tableView_->performBatchUpdates([&] { tableView_->insertSections(inserted, ui::TableViewRowAnimation::Bottom); });
      } else if (now < old) {
        tableView_->reloadData();
      }
    }
  }
  updateToolbarIsSearchFinish(finished, false);
}

void CHMSearchViewController::updateToolbarIsSearchFinish(bool finished, bool hidesToolbarItems) {
  // Before viewDidLoad there is no status line to update.
  if (!statusLabel_) return;
  if (finished || hidesToolbarItems) activityIndicator_->stopAnimating();
  else activityIndicator_->startAnimating();
  if (hidesToolbarItems) {
    statusLabel_->setText("");
  } else {
    std::size_t hits = hitCount();
    // Seven hits read "7 Results"; with none, the label says "Searching..." while running and "No
    // Matches Found" once finished.
    if (hits == 1) statusLabel_->setText(CHMLocalizedString("1 Result"));
    else if (hits > 1) statusLabel_->setText(base::stringWithFormat(CHMLocalizedString("%zd Results"), {static_cast<long long>(hits)}));
    else statusLabel_->setText(CHMLocalizedString(finished ? "No Matches Found" : "Searching..."));
  }
  // The label shrinks or grows to its new text inside its fixed-width item.
  statusLabel_->sizeToFit();
}

// --- the search field

void CHMSearchViewController::searchBarTextDidChange(ui::SearchBar&, const std::string&) {
  cancelSearch();
  // Dropping the operation makes any late report from the cancelled one fail the current-operation
  // check.
  searchOperation_.reset();
  searchResults_.reset();
  // Clearing the record makes the next search start at page 0 and makes a reopened panel start
  // empty.
  if (auto document = CHMDocument::currentDocument()) document->setLastSearchInfo(nullptr);
  updateSearchPrivateFields();
  tableView_->reloadData();
  // The status label stays blank and the indicator still until Search is pressed.
  updateToolbarIsSearchFinish(false, true);
}

void CHMSearchViewController::searchBarSearchButtonClicked(ui::SearchBar&) { search(); }

// --- the table

std::size_t CHMSearchViewController::numberOfSectionsInTableView(ui::TableView&) {
  return searchResults_ ? searchResults_->size() : 0;
}

std::size_t CHMSearchViewController::tableViewNumberOfRowsInSection(ui::TableView&, std::size_t section) {
  // An absent list or an unknown section gives no rows.
  if (!searchResults_ || section >= searchResults_->size()) return 0;
  return (*searchResults_)[section]->contents.size();
}

std::shared_ptr<ui::TableViewCell> CHMSearchViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                          const base::IndexPath& indexPath) {
  auto cell = std::static_pointer_cast<CHMSearchCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(CHMSearchCell::kReuseIdentifier, indexPath));
  const auto& group = *(*searchResults_)[indexPath.section()];
  cell->setSearchResult(group.contents[indexPath.row()]);
  return cell;
}

std::optional<std::string> CHMSearchViewController::tableViewTitleForHeaderInSection(ui::TableView&, std::size_t section) {
  if (!searchResults_ || section >= searchResults_->size()) return std::nullopt;
  return (*searchResults_)[section]->title;
}

void CHMSearchViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const base::IndexPath& indexPath) {
  if (!searchResults_ || indexPath.section() >= searchResults_->size()) return;
  const CHMSearchResultGroup& group = *(*searchResults_)[indexPath.section()];
  if (indexPath.row() >= group.contents.size()) return;
  auto document = CHMDocument::currentDocument();
  std::shared_ptr<CHMTOCItem> item = document ? document->TOCItemAtRelativePath(group.path) : nullptr;
  // A page without an entry in the contents still opens: an item carrying its path stands in.
  if (!item) item = std::make_shared<CHMTOCItem>(std::nullopt, group.path);
  // Without a handler, choosing a row does nothing.
  if (didSelectSearchResultHandler_) didSelectSearchResultHandler_(*this, table, indexPath, item, group.contents[indexPath.row()]);
}

void CHMSearchViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
  // Dragging the list hides the keyboard.
  if (searchBar_) searchBar_->resignFirstResponder();
}
