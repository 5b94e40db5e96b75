/*
 * Tests the lists of highlights and of bookmarks for a book. Each list is shown in a 3000-point
 * window, so every row is on screen and the visible rows cover the whole list. shown reads what
 * the table displays, headers and row text per section. fetched builds the same shape from the
 * list's fetched results controller, and comparing the two checks that the table stayed in step
 * with the store. The cases cover sort modes and the sort sheet, store changes, search, export and
 * sharing, bar items and editing, the empty placeholder, deletion and selection, the popover Close
 * item, and both cells.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filelib/wpjfm_data_center.h"
#include "platform/dispatch/run_loop.h"
#include "platform/store/context.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/mail_compose.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/print_interaction_controller.h"
#include "reader/chm_annotation_cell.h"
#include "reader/chm_annotation_list_view_controller.h"
#include "reader/chm_bookmark_cell.h"
#include "reader/chm_bookmark_list_view_controller.h"
#include "reader/preferences.h"
#include "tests/reader/lists/reading_session.h"
#include "toolkit/foundation/date_extensions.h"
#include "toolkit/table/wpj_placeholder_view_controller.h"

namespace {

using lists_testing::ReadingSession;

// A section as the table shows it: its header and the marked text of each row.
struct Shown {
  std::optional<std::string> header;
  std::vector<std::string> rows;
  friend bool operator==(const Shown&, const Shown&) = default;
};
// This lets gtest print Shown values in failure messages. A section without a header prints as
// "(none)".
void PrintTo(const Shown& s, std::ostream* os) {
  *os << "[" << s.header.value_or("(none)") << ":";
  for (const auto& r : s.rows) *os << " " << r;
  *os << "]";
}

std::string rowText(ui::TableViewCell& cell) {
  // Highlight cells hold their text in annoLabel, and other cells use textLabel.
  if (auto note = dynamic_cast<CHMAnnotationCell*>(&cell)) return note->annoLabel()->text();
  return cell.textLabel()->text();
}

std::vector<Shown> shown(CHMContentsViewController& list) {
  auto table = list.tableView();
  // The sections come from the table, but only visible rows are added to them.
  std::vector<Shown> sections(table->numberOfSections());
  for (std::size_t s = 0; s < sections.size(); ++s) sections[s].header = table->headerTitleForSection(s);
  for (const auto& path : table->indexPathsForVisibleRows())
    sections[path.section()].rows.push_back(rowText(*table->cellForRowAtIndexPath(path)));
  return sections;
}

// What the list has fetched, in the same form, for comparing with what the table shows.
std::vector<Shown> fetched(CHMContentsViewController& list) {
  std::vector<Shown> sections;
  auto frc = list.fetchedResultsController();
  for (std::size_t s = 0; s < frc->sections().size(); ++s) {
    // Headers are taken from the table, so only the rows are checked against the fetch. A position
    // with no content counts as "".
    Shown section{list.tableView()->headerTitleForSection(s), {}};
    for (const auto& object : frc->sections()[s].objects)
      section.rows.push_back(std::dynamic_pointer_cast<CHMManagedPagePosition>(object)->content().value_or(""));
    sections.push_back(section);
  }
  return sections;
}

class PagePositionLists : public ReadingSession {
 protected:
  // Four highlights of the book being read, one of another book.
  void addHighlights() {
    // The fourth argument is the colour type, and the last orders the creation times, alpha being
    // oldest. The types here are 0, 2, 1 and 5.
    addHighlight(record, "/ch10.htm", "alpha", std::nullopt, 0, 1);
    addHighlight(record, "/ch2.htm", "bravo", "a note on alpha", 2, 2);
    addHighlight(record, "/loose.htm", "charlie", std::nullopt, 1, 3);
    addHighlight(record, "/ch2.htm", "delta", "", 5, 4);
    // This highlight belongs to another book and must never be listed.
    addHighlight(addRecord("other.chm"), "/ch2.htm", "elsewhere", std::nullopt, 0, 5);
    save();
  }
  template <class List>
  std::shared_ptr<List> show(std::shared_ptr<List> list) {
    window = showInWindow(list, {400, 3000});
    return list;
  }

  std::shared_ptr<ui::Window> window;
};

TEST_F(PagePositionLists, NotesSortByDateColourOrChapterWithPagesTitledFromTheContents) {
  addHighlights();
  struct Case {
    std::int64_t stored;
    std::vector<Shown> expected;
  };
  const std::vector<Case> cases = {
      {0, {{std::nullopt, {"delta", "charlie", "bravo", "alpha"}}}},
      {1, {{std::nullopt, {"alpha", "charlie", "bravo", "delta"}}}},
      // By page, "/ch2" before "/ch10"; a page the contents do not list has no title.
      {2, {{"Chapter Two", {"delta", "bravo"}}, {"Chapter Ten", {"alpha"}}, {std::nullopt, {"charlie"}}}},
      {7, {{"Chapter Two", {"delta", "bravo"}}, {"Chapter Ten", {"alpha"}}, {std::nullopt, {"charlie"}}}},
  };
  for (const auto& c : cases) {
    // The stored mode is read when a new list is created, so each case uses a new list.
    CHMPreferences().setLastAnnotationFilterType(c.stored);
    auto list = show(CHMAnnotationListViewController::init());
    EXPECT_EQ(shown(*list), c.expected) << "mode " << c.stored;
  }
}

TEST_F(PagePositionLists, TheSortSheetOffersTheModesAndAChoiceFetchesAgainInItsOrder) {
  addHighlights();
  auto list = show(CHMAnnotationListViewController::init());
  ASSERT_TRUE(list->sortItem()->simulateTap());
  auto sheet = list->sortSheet();
  ASSERT_TRUE(sheet);
  const auto& alert = *sheet->alertController();
  EXPECT_EQ(alert.title(), "Sort By");
  std::vector<std::string> titles;
  for (const auto& action : alert.actions()) titles.push_back(action->title());
  // The current mode carries a check mark, and the titles are padded with spaces.
  EXPECT_EQ(titles, (std::vector<std::string>{"✓ Date   ", "Color  ", "Chapter", "Cancel"}));

  ASSERT_TRUE(sheet->alertController()->simulateTapActionWithTitle("Chapter"));
  advance(1);
  // Choosing Chapter stores mode 2 and fetches again into three sections.
  EXPECT_EQ(CHMPreferences().lastAnnotationFilterType(), 2);
  EXPECT_EQ(shown(*list).size(), 3u);
  EXPECT_EQ(shown(*list)[0].header, "Chapter Two");

  // Editing dismisses a sheet that is showing.
  ASSERT_TRUE(list->sortItem()->simulateTap());
  ASSERT_TRUE(list->sortSheet());
  // Entering edit mode closes the open sheet. The turn and the step give the dismissal time to
  // finish.
  list->setEditing(true, false);
  runTurn();
  advance(1);
  EXPECT_FALSE(list->sortSheet());
}

TEST_F(PagePositionLists, BothListsFollowStoreChangesWithBatchesTheTableAccepts) {
  addHighlights();
  addBookmark(record, "/ch2.htm", "mark two", 1);
  addBookmark(record, "/ch10.htm", "mark ten", 2);
  save();
  CHMPreferences().setLastAnnotationFilterType(2);
  auto notes = show(CHMAnnotationListViewController::init());
  auto marks = CHMBookmarkListViewController::init();
  auto marksWindow = showInWindow(marks, {400, 3000});
  EXPECT_EQ(shown(*marks), (std::vector<Shown>{{"Chapter Two", {"mark two"}}, {"Chapter Ten", {"mark ten"}}}));

  // A new page, a page emptied, a note changed, and positions of another book that must not show.
  auto bravo = CHMAnnotation::annotationByID("H-bravo");
  auto alpha = CHMAnnotation::annotationByID("H-alpha");
  addHighlight(record, "/ch1.htm", "echo", std::nullopt, 0, 9);
  context()->deleteObject(alpha);
  bravo->setNote("changed");
  addBookmark(record, "/ch1.htm", "mark one", 3);
  context()->deleteObject(CHMManagedPagePosition::managedPagePositionWithID("B-mark ten", CHMBookmark::kEntityName));
  addBookmark(addRecord("third.chm"), "/ch1.htm", "not this book", 4);
  save();

  // Each list is compared with its own fetch first, so a mis-batched update would show up as a
  // difference even before the exact rows are checked.
  EXPECT_EQ(shown(*notes), fetched(*notes));
  EXPECT_EQ(shown(*notes), (std::vector<Shown>{{"Chapter One", {"echo"}}, {"Chapter Two", {"delta", "bravo"}}, {std::nullopt, {"charlie"}}}));
  EXPECT_EQ(shown(*marks), fetched(*marks));
  EXPECT_EQ(shown(*marks), (std::vector<Shown>{{"Chapter One", {"mark one"}}, {"Chapter Two", {"mark two"}}}));
}

TEST_F(PagePositionLists, NotesSearchMarkedTextAndNoteBookmarksMarkedTextOnlyWithoutHeaders) {
  addHighlights();
  addBookmark(record, "/ch2.htm", "alpha mark", 1);
  addBookmark(record, "/ch1.htm", "another", 2);
  save();
  CHMPreferences().setLastAnnotationFilterType(2);
  auto notes = show(CHMAnnotationListViewController::init());
  // The search ignores case. "alpha" matches by its text and bravo by its note "a note on alpha",
  // all in one section without a header.
  lists_testing::searchList(*notes, "ALPHA");
  // Matches of the marked text first, then those of the note alone.
  EXPECT_EQ(shown(*notes), (std::vector<Shown>{{std::nullopt, {"alpha", "bravo"}}}));

  auto marks = CHMBookmarkListViewController::init();
  auto marksWindow = showInWindow(marks, {400, 3000});
  lists_testing::searchList(*marks, "alpha");
  EXPECT_EQ(shown(*marks), (std::vector<Shown>{{std::nullopt, {"alpha mark"}}}));
  // Bookmarks are searched by their text only, so "note" matches nothing and no section is left.
  lists_testing::searchList(*marks, "note");  // no bookmark has notes
  EXPECT_EQ(marks->tableView()->numberOfSections(), 0u);
}

TEST_F(PagePositionLists, ExportTextHasEveryHighlightInListOrderANoteOnlyWhenThereIsOne) {
  addHighlights();
  auto list = show(CHMAnnotationListViewController::init());
  // The separator of 50 dashes between blank lines follows every entry, the last one included.
  const std::string separator = "\n\n" + std::string(50, '-') + "\n\n";
  // Entries follow the list's order. delta's empty note and charlie's missing one both leave out
  // the "# Note" part.
  EXPECT_EQ(list->allNotes(), "# Highlighted Text\ndelta" + separator +  // an empty note
                                  "# Highlighted Text\ncharlie" + separator +
                                  "# Highlighted Text\nbravo\n\n# Note\na note on alpha" + separator +
                                  "# Highlighted Text\nalpha" + separator);

  // Sharing hands the text over from the Action item, once the desktop can mail.
  EXPECT_FALSE(list->actionItem());
  ui::MailComposeViewController::setCanSendMailProbe([] { return true; });
  auto mailing = show(CHMAnnotationListViewController::init());
  ASSERT_TRUE(mailing->actionItem()->simulateTap());
  auto share = std::dynamic_pointer_cast<ui::ActivityViewController>(mailing->presentedViewController());
  ASSERT_TRUE(share);
  // The shared item is exactly the export text, and the popover is anchored on the Action item.
  EXPECT_EQ(share->activityItems(), (std::vector<ui::ActivityItem>{mailing->allNotes()}));
  EXPECT_EQ(share->popoverPresentationController()->barButtonItem(), mailing->actionItem());
}

TEST_F(PagePositionLists, RightItemsFollowPrintingAndMailAndEditingDisablesAllButEdit) {
  addHighlights();
  struct Case {
    bool printing, mail;
    std::size_t items;
  };
  // Edit and Sort are always present, Edit first and Sort last. Printing or mail adds a third
  // item.
  for (const Case& c : {Case{false, false, 2}, Case{true, false, 3}, Case{false, true, 3}}) {
    ui::PrintInteractionController::setPrintingAvailable(c.printing);
    ui::MailComposeViewController::setCanSendMailProbe([mail = c.mail] { return mail; });
    auto list = show(CHMAnnotationListViewController::init());
    const auto& items = list->navigationItem()->rightBarButtonItems();
    ASSERT_EQ(items.size(), c.items);
    EXPECT_EQ(items.front(), list->editButtonItem());
    EXPECT_EQ(items.back(), list->sortItem());
  }
  auto list = show(CHMAnnotationListViewController::init());
  // This window is not a popover, so the list shows a Close item on the left.
  auto close = list->navigationItem()->leftBarButtonItem();  // not in a popover
  ASSERT_TRUE(close);
  list->setEditing(true, false);
  EXPECT_TRUE(list->editButtonItem()->isEnabled());
  EXPECT_FALSE(list->sortItem()->isEnabled());
  EXPECT_FALSE(close->isEnabled());
  EXPECT_FALSE(list->searchController()->searchBar()->isUserInteractionEnabled());
  // The search bar is dimmed to half alpha and stops taking input while editing.
  EXPECT_EQ(list->searchController()->searchBar()->alpha(), 0.5);
  list->setEditing(false, false);
  EXPECT_TRUE(list->sortItem()->isEnabled());
  EXPECT_EQ(list->searchController()->searchBar()->alpha(), 1.0);
}

TEST_F(PagePositionLists, AnEmptyListShowsItsPlaceholderAndSortAndShareDoNothing) {
  // Printing is available, so the empty list still has an Action item to tap.
  ui::PrintInteractionController::setPrintingAvailable(true);
  auto list = CHMAnnotationListViewController::init();
  auto navigation = ui::NavigationController::initWithRootViewController(list);
  navigation->setToolbarHidden(false);
  window = showInWindow(navigation, {400, 3000});
  ASSERT_TRUE(list->isEmpty());
  auto placeholder = std::dynamic_pointer_cast<WPJPlaceholderViewController>(list->emptyPlaceholder());
  ASSERT_TRUE(placeholder);
  EXPECT_EQ(placeholder->titleLabel()->text(), "Adding Highlights and Notes...");
  EXPECT_EQ(placeholder->imageView()->image()->symbolName(), "bubble.middle.bottom.fill");
  EXPECT_TRUE(list->searchController()->searchBar()->isHidden());
  EXPECT_EQ(list->tableView()->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
  EXPECT_TRUE(navigation->isToolbarHidden());
  // On an empty list, tapping Sort must not leave a sort sheet. The && does not ask for a sheet
  // when the tap fails.
  EXPECT_FALSE(list->sortItem()->simulateTap() && list->sortSheet());
  list->actionItem()->simulateTap();
  EXPECT_FALSE(list->presentedViewController());

  // The first highlight removes the placeholder; deleting it while editing brings it back and ends editing.
  auto only = addHighlight(record, "/ch1.htm", "only", std::nullopt, 0, 1);
  save();
  EXPECT_FALSE(list->isEmpty());
  EXPECT_FALSE(list->searchController()->searchBar()->isHidden());
  EXPECT_FALSE(navigation->isToolbarHidden());
  list->setEditing(true, false);
  // Deleting the only row while editing empties the list, ends editing and saves at once.
  ASSERT_TRUE(list->tableView()->simulateDeleteRowAtIndexPath({0, 0}));
  runTurn();
  EXPECT_TRUE(list->isEmpty());
  EXPECT_FALSE(list->isEditing());
  EXPECT_FALSE(context()->hasChanges());  // deleted and saved at once
}

TEST_F(PagePositionLists, WithoutABookNothingIsListedNotEvenHighlightsWhoseBookIsGone) {
  // These positions have no book record, and read(nullptr, {}) leaves no book open. Neither list
  // may show them.
  addHighlight(nullptr, "/ch1.htm", "orphan", std::nullopt, 0, 1);
  addBookmark(nullptr, "/ch1.htm", "orphan mark", 1);
  save();
  read(nullptr, {});
  auto notes = show(CHMAnnotationListViewController::init());
  EXPECT_TRUE(notes->isEmpty());
  auto marks = CHMBookmarkListViewController::init();
  auto marksWindow = showInWindow(marks);
  EXPECT_TRUE(marks->isEmpty());
  EXPECT_EQ(std::dynamic_pointer_cast<WPJPlaceholderViewController>(marks->emptyPlaceholder())->titleLabel()->text(),
            "Adding Bookmarks...");
}

TEST_F(PagePositionLists, NotesOfABookNotBeingReadTakeTheirPageTitlesFromTheRecords) {
  auto other = addRecord("other.chm");
  auto stored = addHighlight(other, "/ch2.htm", "kept", std::nullopt, 0, 1);
  stored->setPageTitle("Stored Title");
  addHighlight(record, "/ch2.htm", "open book", std::nullopt, 0, 2);
  save();
  CHMPreferences().setLastAnnotationFilterType(2);
  auto list = CHMAnnotationListViewController::init();
  // setFile picks the other book before the list appears. Its page title comes from the stored
  // pageTitle, and the open book's highlight is left out.
  list->setFile(other);
  show(list);
  EXPECT_EQ(shown(*list), (std::vector<Shown>{{"Stored Title", {"kept"}}}));
}

TEST_F(PagePositionLists, DeletingRowsAndChoosingThemGoThroughTheStoreAndTheHandler) {
  addHighlights();
  addBookmark(record, "/ch2.htm", "alpha mark", 1);
  addBookmark(record, "/ch1.htm", "another", 2);
  save();
  auto notes = show(CHMAnnotationListViewController::init());
  std::vector<std::string> chosen;
  notes->setDidSelectPagePositionHandler([&](CHMContentsViewController& list, ui::TableView& table, const base::IndexPath& path,
                                             const std::shared_ptr<CHMManagedPagePosition>& position) {
    EXPECT_EQ(&list, notes.get());
    EXPECT_EQ(&table, notes->tableView().get());
    // In date order, row 1 is charlie, below the newer delta.
    EXPECT_EQ(path, (base::IndexPath{0, 1}));
    chosen.push_back(position->content().value_or(""));
  });
  notes->tableView()->simulateTapRowAtIndexPath({0, 1});
  EXPECT_EQ(chosen, std::vector<std::string>{"charlie"});
  // The tapped row does not stay selected after the handler runs.
  EXPECT_TRUE(notes->tableView()->indexPathsForSelectedRows().empty());

  // Notes: deleted and saved at once, but not from search results.
  ASSERT_TRUE(notes->tableView()->simulateDeleteRowAtIndexPath({0, 0}));
  EXPECT_FALSE(CHMAnnotation::annotationByID("H-delta"));
  EXPECT_FALSE(context()->hasChanges());
  lists_testing::searchList(*notes, "alpha");
  EXPECT_FALSE(notes->tableView()->simulateDeleteRowAtIndexPath({0, 0}));

  // Bookmarks: deleted on the context's queue, also from search results, which it then leaves.
  auto marks = CHMBookmarkListViewController::init();
  auto marksWindow = showInWindow(marks, {400, 3000});
  lists_testing::searchList(*marks, "a");
  // Both bookmarks contain "a". "another" is newer and comes first.
  ASSERT_EQ(shown(*marks), (std::vector<Shown>{{std::nullopt, {"another", "alpha mark"}}}));
  ASSERT_TRUE(marks->tableView()->simulateDeleteRowAtIndexPath({0, 1}));
  // The bookmark deletion is queued on the context's queue, so the bookmark still exists until the
  // next turn.
  EXPECT_TRUE(CHMManagedPagePosition::managedPagePositionWithID("B-alpha mark", CHMBookmark::kEntityName));
  runTurn();
  EXPECT_FALSE(CHMManagedPagePosition::managedPagePositionWithID("B-alpha mark", CHMBookmark::kEntityName));
  EXPECT_FALSE(context()->hasChanges());
  EXPECT_EQ(shown(*marks), (std::vector<Shown>{{std::nullopt, {"another"}}}));
}

TEST_F(PagePositionLists, TheCloseItemShowsOnlyWithoutAPopoverArrow) {
  auto root = ui::ViewController::init();
  for (double width : {1024.0, 400.0}) {
    auto window = showInWindow(root, {width, 768});
    auto list = CHMBookmarkListViewController::init();
    auto navigation = ui::NavigationController::initWithRootViewController(list);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    navigation->popoverPresentationController()->setSourceView(root->view());
    navigation->popoverPresentationController()->setSourceRect(ui::Rect::make(10, 10, 20, 20));
    root->present(navigation, false);
    runTurn();
    auto close = list->navigationItem()->leftBarButtonItem();
    // A narrow window shows the popover full screen, with the Close item, which dismisses it.
    ASSERT_EQ(close != nullptr, width < 600) << width;
    if (close) {
      close->simulateTap();
      advance(1);
    } else {
      root->dismiss(false);
      runTurn();
    }
    EXPECT_FALSE(root->presentedViewController());
  }
}

TEST_F(PagePositionLists, RowsShowTheQuoteInItsStyleTheNoteAndTheDate) {
  auto underlined = addHighlight(record, "/ch1.htm", "  spaced quote ", std::nullopt, 5, 1);
  auto pink = addHighlight(record, "/ch1.htm", "pink", "short", 2, 2);
  auto cell = std::make_shared<CHMAnnotationCell>(ui::TableViewCellStyle::Default, CHMAnnotationCell::kReuseIdentifier);
  cell->setAnnotation(underlined);
  // Unlike the editor's label, the cell keeps the quote's spaces.
  EXPECT_EQ(cell->annoLabel()->text(), "  spaced quote ");  // not trimmed
  EXPECT_EQ(cell->annoLabel()->attributedText().attributesAtIndex(0).underlineStyle, ui::UnderlineStyle::Single);
  EXPECT_EQ(cell->annoView()->backgroundColor(), ui::Color::whiteColor());
  EXPECT_EQ(cell->dateLabel()->text(), wpj_stringFromDate(lists_testing::minutesAfterStart(1)));
  // A height of 0 in sizeThatFits asks for the height needed at 320 points wide.
  double withoutNote = cell->sizeThatFits({320, 0}).height;

  cell->setAnnotation(pink);
  EXPECT_EQ(cell->annoLabel()->attributedText().attributesAtIndex(0).underlineStyle, ui::UnderlineStyle::None);
  EXPECT_EQ(cell->annoView()->backgroundColor(), CHMAnnotation::colorForType(2, false));
  double shortNote = cell->sizeThatFits({320, 0}).height;
  // 400 letters with a space at index 10 wrap over several lines, which makes the cell taller than
  // with the short note.
  pink->setNote(std::string(400, 'n').replace(10, 1, " "));
  cell->setAnnotation(pink);
  EXPECT_GT(shortNote, withoutNote);
  EXPECT_GT(cell->sizeThatFits({320, 0}).height, shortNote);
  cell->setFrame(ui::Rect::make(0, 0, 320, cell->sizeThatFits({320, 0}).height));
  cell->layoutIfNeeded();
  EXPECT_EQ(cell->annoView()->frame().minY(), 0);
  EXPECT_EQ(cell->annoView()->frame().width(), 320);
  EXPECT_GT(cell->noteLabel()->frame().minY(), cell->annoView()->frame().maxY());
  // The date label ends kStandardSpacing above the cell's bottom.
  EXPECT_EQ(cell->dateLabel()->frame().maxY() + CHMAnnotationCell::kStandardSpacing, cell->bounds().height());

  auto mark = std::make_shared<CHMBookmarkCell>(ui::TableViewCellStyle::Default, CHMBookmarkCell::kReuseIdentifier);
  mark->setBookmark(addBookmark(record, "/ch1.htm", "marked", 3));
  // The bookmark cell uses the subtitle style, although it was created with the default style.
  EXPECT_EQ(mark->style(), ui::TableViewCellStyle::Subtitle);
  EXPECT_EQ(mark->textLabel()->text(), "marked");
  EXPECT_EQ(mark->detailTextLabel()->text(), wpj_stringFromDate(lists_testing::minutesAfterStart(3)));
  EXPECT_EQ(mark->imageView()->image()->symbolName(), "bookmark.square.fill");
  EXPECT_EQ(mark->imageView()->image()->tintColor(), ui::Color::systemRedColor());
}

}  // namespace
