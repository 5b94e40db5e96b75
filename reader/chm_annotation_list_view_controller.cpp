/*
 * Builds the notes list on the shared contents list: the constructor names the cell class and the
 * searched keys, fetchedResultsController builds and keeps a fetch whose sort order and sections
 * follow the stored sort mode, and the row callbacks fill cells and delete records. The Sort item
 * opens a sheet whose choice is written to preferences, then the kept fetch is dropped so the next
 * call builds a new one. The Action item, made only when printing or mail is available, shares the
 * text allNotes joins from every listed row.
 */
#include "reader/chm_annotation_list_view_controller.h"

#include "platform/base/string_format.h"
#include "platform/ui/mail_compose.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/print_interaction_controller.h"
#include "platform/ui/tab_bar_item.h"
#include "reader/chm_annotation_cell.h"
#include "reader/chm_localized_string.h"
#include "reader/preferences.h"
#include "toolkit/ui/wpj_share.h"

namespace {

// Put after every exported highlight, the last included: a blank line, fifty hyphens, another
// blank line.
const std::string kSeparator = "\n\n" + std::string(50, '-') + "\n\n";

}  // namespace

std::shared_ptr<CHMAnnotationListViewController> CHMAnnotationListViewController::init() {
  return std::make_shared<CHMAnnotationListViewController>();
}

CHMAnnotationListViewController::CHMAnnotationListViewController() {
  setTitle(CHMLocalizedString("Notes"));
  setTabBarItem(ui::TabBarItem::initWithTitle(title(), ui::Image::systemImageNamed("bubble.middle.bottom"), 0));
  setReusableCellClass(ui::TableViewCell::factory<CHMAnnotationCell>());
  setReusableCellIdentifier(CHMAnnotationCell::kReuseIdentifier);
  // Search matches the record keys holding the marked text and the note.
  setKeyPathsToSearch({"content", "note"});
}

CHMAnnotationListViewController::SortMode CHMAnnotationListViewController::sortMode() {
  // Any other stored value, negative or unknown, falls back to chapter order; e.g. 5 gives
  // SortByChapter.
  std::int64_t stored = CHMPreferences().lastAnnotationFilterType();
  return stored == SortByDate || stored == SortByColor ? static_cast<SortMode>(stored) : SortByChapter;
}

// Indexed by SortMode value: filter turns each title's index into the mode its action chooses, so
// the order must stay 0 date, 1 colour, 2 chapter.
const std::vector<std::string>& CHMAnnotationListViewController::sortModeTitles() {
  // Padded to seven characters, as the string table's keys are.
  static const std::vector<std::string> titles{"Date   ", "Color  ", "Chapter"};
  return titles;
}

std::shared_ptr<store::FetchedResultsController> CHMAnnotationListViewController::fetchedResultsController() {
  // The base class keeps the controller; it is rebuilt only after chooseSortMode clears it.
  if (auto existing = WPJCoreDataTableViewController::fetchedResultsController()) return existing;
  std::vector<store::SortDescriptor> sorts;
  std::optional<std::string> sections;
  switch (sortMode()) {
    case SortByDate: sorts = {{"date", false}}; break;
    // Grouped by highlight type ascending, newest first within a type.
    case SortByColor: sorts = {{"type", true}, {"date", false}}; break;
    case SortByChapter:
      // Page paths in the order people read numbers ("/ch2" before "/ch10"); still not the book's order.
      sorts = {store::SortDescriptor::localizedStandard("pagePath"), {"pageIndex", true}, {"date", false}};
      // Only chapter mode has sections, one per page path.
      sections = "pagePath";
      break;
  }
  auto controller = makeFetchedResultsController(CHMAnnotation::kEntityName, std::move(sorts), sections, kCacheName);
  setFetchedResultsController(controller);
  return controller;
}

void CHMAnnotationListViewController::viewDidLoad() {
  CHMContentsViewController::viewDidLoad();
  auto table = tableView();
  // Rows take their height from each cell's fitted size, with 44 as the estimate before measuring.
  table->setEstimatedRowHeight(44);
  table->setRowHeight(ui::TableView::kAutomaticDimension);
  table->setSeparatorInset({});

  auto self = sharedAs<CHMAnnotationListViewController>();
  ui::NavigationItem::Items items{editButtonItem()};
  // Without print or mail the Action item is never made and actionItem_ stays none.
  if (ui::PrintInteractionController::isPrintingAvailable() || ui::MailComposeViewController::canSendMail()) {
    actionItem_ = ui::BarButtonItem::initWithBarButtonSystemItem(
        ui::BarButtonSystemItem::Action, ui::TargetAction::member(self, &CHMAnnotationListViewController::showMoreActions));
    items.push_back(actionItem_);
  }
  sortItem_ = ui::BarButtonItem::initWithImage(ui::Image::systemImageNamed("arrow.up.arrow.down"), ui::BarButtonItemStyle::Plain,
                                               ui::TargetAction::member(self, &CHMAnnotationListViewController::filter));
  items.push_back(sortItem_);
  navigationItem()->setRightBarButtonItems(std::move(items));
}

void CHMAnnotationListViewController::setEditing(bool editing, bool animated) {
  CHMContentsViewController::setEditing(editing, animated);
  // While editing, every right item but Edit is disabled, and the left item too, so sorting or
  // sharing can't start mid-edit.
  for (const auto& item : navigationItem()->rightBarButtonItems())
    if (item != editButtonItem()) item->setEnabled(!editing);
  if (auto left = navigationItem()->leftBarButtonItem()) left->setEnabled(!editing);
  // Any open sort sheet closes each time editing starts or ends.
  dismissSortSheet();
}

std::optional<std::string> CHMAnnotationListViewController::sectionTitleForSection(std::size_t section) {
  // Only chapter mode has sections, so other modes show no headers.
  if (sortMode() != SortByChapter) return std::nullopt;
  return CHMContentsViewController::sectionTitleForSection(section);
}

std::shared_ptr<ui::ViewController> CHMAnnotationListViewController::emptyPlaceholderViewController() {
  return makeEmptyPlaceholder(
      CHMLocalizedString("Adding Highlights and Notes..."),
      CHMLocalizedString("Tap and hold on a word. You can extend the selection to include an entire passage. Then Tap "
                         "“Highlight” or “Note” button. You can add notes to highlighted passage later by tapping the "
                         "highlight and then “Note”."),
      "bubble.middle.bottom.fill");
}

std::shared_ptr<ui::TableViewCell> CHMAnnotationListViewController::tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                                                  const base::IndexPath& indexPath) {
  // The static cast relies on the constructor registering CHMAnnotationCell for this identifier; a
  // row item that isn't an annotation gives the cell none.
  auto cell = std::static_pointer_cast<CHMAnnotationCell>(reusableCellForIndexPath(indexPath));
  cell->setAnnotation(std::dynamic_pointer_cast<CHMAnnotation>(rowItemAtIndexPath(indexPath)));
  return cell;
}

bool CHMAnnotationListViewController::tableViewCanEditRowAtIndexPath(ui::TableView&, const base::IndexPath&) {
  // Rows can be deleted only in the main list, not while it serves as search results.
  return !asSearchResultsController();
}

void CHMAnnotationListViewController::tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView&,
                                                                                  ui::TableViewCellEditingStyle style,
                                                                                  const base::IndexPath& indexPath) {
  if (style != ui::TableViewCellEditingStyle::Delete) return;
  auto highlight = rowItemAtIndexPath(indexPath);
  auto context = highlight ? highlight->managedObjectContext() : nullptr;
  if (!context) return;
  // Runs on the context's queue and returns only after the delete and save are done.
  context->performAndWait([&] {
    context->deleteObject(highlight);
    context->save();  // a failed save is not reported
  });
}

// --- sorting

std::shared_ptr<WPJAlertController> CHMAnnotationListViewController::sortSheet() const {
  // A sheet no longer presented counts as none, so one the user already closed isn't dismissed
  // again.
  return sortSheet_ && sortSheet_->alertController()->presentingViewController() ? sortSheet_ : nullptr;
}

void CHMAnnotationListViewController::dismissSortSheet() {
  if (auto showing = sortSheet()) showing->dismiss();
  sortSheet_.reset();
}

void CHMAnnotationListViewController::filter(const std::shared_ptr<ui::ModelObject>&) {
  if (isEmpty()) return;
  dismissSortSheet();
  sortSheet_ = WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle::ActionSheet, CHMLocalizedString("Sort By"), "");
  // The actions hold the controller weakly, so the sheet doesn't keep it alive.
  std::weak_ptr<CHMAnnotationListViewController> weak = sharedAs<CHMAnnotationListViewController>();
  SortMode current = sortMode();
  for (std::size_t mode = 0; mode < sortModeTitles().size(); ++mode) {
    std::string title = CHMLocalizedString(sortModeTitles()[mode]);
    // Marks the current mode; e.g. in chapter mode the third action reads "✓ " and the translated
    // title.
    if (mode == static_cast<std::size_t>(current)) title = base::stringWithFormat("✓ %@", {title});
    sortSheet_->addActionWithTitleBlock(title, [weak, mode](const auto&, const auto&) {
      if (auto self = weak.lock()) self->chooseSortMode(static_cast<SortMode>(mode));
    });
  }
  sortSheet_->addCancelActionWithTitleBlock(CHMLocalizedString("Cancel"), nullptr);
  sortSheet_->showWithBarButtonItemFromViewController(sortItem_, sharedAs<ui::ViewController>());
}

void CHMAnnotationListViewController::chooseSortMode(SortMode mode) {
  // Stored first, so sortMode() returns the new mode when the fetch is rebuilt.
  CHMPreferences().setLastAnnotationFilterType(mode);
  // Clearing the kept controller makes the next fetchedResultsController call build one with the
  // new sorts and sections.
  setFetchedResultsController(nullptr);
  if (isViewLoaded()) tableView()->reloadData();
}

// --- sharing

std::string CHMAnnotationListViewController::allNotes() {
  std::string text;
  // Follows the list's row order, which is the current sort mode's; rows that aren't annotations
  // are skipped.
  for (const auto& object : allRowItems()) {
    auto highlight = std::dynamic_pointer_cast<CHMAnnotation>(object);
    if (!highlight) continue;
    text += base::stringWithFormat("# Highlighted Text\n%@", {highlight->content().value_or("")});
    // The note part is added only for a non-empty note: text "abc" with note "x" gives "#
    // Highlighted Text\nabc\n\n# Note\nx" and the separator.
    if (std::string note = highlight->note().value_or(""); !note.empty()) text += base::stringWithFormat("\n\n# Note\n%@", {note});
    text += kSeparator;
  }
  return text;
}

void CHMAnnotationListViewController::showMoreActions(const std::shared_ptr<ui::ModelObject>&) {
  if (isEmpty()) return;
  // The share request is anchored at the Action item.
  wpj_presentShareSheet(sharedAs<ui::ViewController>(), {allNotes()}, actionItem_);
}
