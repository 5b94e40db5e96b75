/*
 * Tests the contents panel and its rows against real and generated books. The ContentsPanel
 * fixture copies the shared putty.chm into the documents folder and opens it before each test.
 * show puts a fresh panel in a window the fixture keeps, and the helpers read cells, on-screen
 * titles and tree rows from it. The tests cover folding single branches and the whole tree, search
 * filtering and marking, the selection handler, a generated 2201-entry book that crosses the
 * row-count limits, the place kept when the panel is shown again, and an EPUB with no entries. The
 * last test exercises a lone cell for marks, highlighting and deep indentation. Checks of
 * on-screen rows follow runTurn, so the table has laid out its changes first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/dispatch/run_loop.h"
#include "platform/ui/change_notice.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/tab_bar_item.h"
#include "reader/chm_reader_state.h"
#include "reader/chm_toc_view_controller.h"
#include "tests/engine/book_fixtures.h"
#include "tests/reader/lists/reading_session.h"

namespace fs = std::filesystem;

namespace {

using lists_testing::ReadingSession;

std::string lower(std::string text) {
  // Bytes are cast to unsigned char before std::tolower, which keeps the call defined for bytes
  // above 127. Titles are compared this way because the search matches regardless of case, as
  // "PUTTY" finds "PuTTY".
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A long title first, then three chapters without pages: "Big" with 996 entries, "Pair" with one,
// "Huge" with 1200 (2201 entries, 1001 rows with "Huge" closed, 1000 with "Pair" closed too).
fs::path largeBook() {
  // Both statics are built once per process, so every test that asks for the large book reuses one
  // generated file. The TempDir is created with new and never destroyed, so the returned path
  // stays valid for all later tests.
  static testing_support::TempDir* work = new testing_support::TempDir;
  static const fs::path built = [] {
    std::vector<book_fixtures::ContentsEntry> entries{{"A long title that needs more than one line of the contents", "p.htm", 0}};
    // Each chapter is a level-0 entry with no page, followed by `children` level-1 entries that
    // point to anchors in the single page p.htm. The total is 1 + (1 + 996) + (1 + 1) + (1 + 1200)
    // = 2201.
    auto chapter = [&](const std::string& title, int children) {
      entries.push_back({title, "", 0});
      for (int i = 0; i < children; ++i) entries.push_back({title + " " + std::to_string(i), "p.htm#" + std::to_string(i), 1});
    };
    chapter("Big", 996);
    chapter("Pair", 1);
    chapter("Huge", 1200);
    return book_fixtures::generateNestedCHM(work->path(), {{"p.htm", "<p>page</p>"}}, entries);
  }();
  return built;
}

// Lets the tables gather their rows changes, as they do while a presenter listens.
struct ListeningPresenter : ui::ChangeObserver {
  // Nothing is done with the changes. Only being the registered observer matters.
  void modelDidChange(const std::vector<ui::Change>&) override {}
};

class ContentsPanel : public ReadingSession {
 protected:
  void SetUp() override {
    ReadingSession::SetUp();
    // Tests that need another book call read again, which replaces putty.chm as the book being
    // read.
    fs::copy_file(testing_support::sharedFixture("putty.chm"), home.documents() / "putty.chm");
    read(record, home.documents() / "putty.chm");
  }
  std::shared_ptr<CHMTOCViewController> show(ui::Size size = {400, 900}) {
    auto panel = CHMTOCViewController::init();
    // Keeping the window in the fixture keeps the panel on screen until the next show or until its
    // root is cleared.
    window = showInWindow(panel, size);
    return panel;
  }
  std::shared_ptr<CHMTOCCell> cell(CHMTOCViewController& panel, std::size_t row) {
    // The contents list uses section 0 only, so every lookup uses that section.
    return std::dynamic_pointer_cast<CHMTOCCell>(panel.tableView()->cellForRowAtIndexPath({0, row}));
  }
  // The titles of the rows on screen, checked against the panel's rows.
  std::vector<std::string> shownTitles(CHMTOCViewController& panel) {
    std::vector<std::string> titles;
    for (const auto& path : panel.tableView()->indexPathsForVisibleRows()) {
      auto shown = cell(panel, path.row());
      titles.push_back(shown->textLabel()->text());
      // While search results are listed, rows no longer match visibleItems by index, so the item
      // check runs only for the plain tree.
      if (!panel.asSearchResultsController()) EXPECT_EQ(shown->item(), (*panel.visibleItems())[path.row()]) << path.row();
    }
    return titles;
  }
  std::size_t rowOf(CHMTOCViewController& panel, const std::string& title) {
    const auto& items = *panel.visibleItems();
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i]->title() == title) return i;
    // A missing title records a non-fatal failure and returns row 0, so the test goes on against
    // the first row.
    ADD_FAILURE() << title;
    return 0;
  }

  std::shared_ptr<ui::Window> window;
};

TEST_F(ContentsPanel, OpensFullyExpandedAndBranchesCloseAndOpenOneByOne) {
  auto panel = show();
  EXPECT_EQ(panel->title(), "Contents");
  EXPECT_EQ(panel->tabBarItem()->image()->symbolName(), "list.bullet.indent");
  // All 454 entries of putty.chm are rows, because the panel opens with every branch expanded.
  EXPECT_EQ(panel->numAllItems(), 454u);
  EXPECT_EQ(panel->tableView()->numberOfRowsInSection(0), 454u);
  EXPECT_EQ(panel->toggleItem()->title(), "Collapse All");

  std::size_t intro = rowOf(*panel, "Introduction to PuTTY");
  auto introCell = cell(*panel, intro);
  EXPECT_EQ(introCell->toggleButton()->currentImage()->symbolName(), "chevron.down");
  // Closing "Introduction to PuTTY" removes its two child rows, leaving 454 − 2 = 452.
  introCell->toggleButton()->simulateTap();  // a batch the table must accept
  EXPECT_EQ(panel->tableView()->numberOfRowsInSection(0), 452u);
  EXPECT_EQ(panel->toggleItem()->title(), "Expand All");
  EXPECT_EQ(introCell->toggleButton()->currentImage()->symbolName(), "chevron.right");
  runTurn();
  auto titles = shownTitles(*panel);
  EXPECT_EQ(titles[intro + 1], "Getting started with PuTTY");

  introCell->toggleButton()->simulateTap();
  EXPECT_EQ(panel->tableView()->numberOfRowsInSection(0), 454u);
  // The toggle goes back to "Collapse All" as soon as no branch is left closed.
  EXPECT_EQ(panel->toggleItem()->title(), "Collapse All");  // the last closed branch opened by hand
  runTurn();
  EXPECT_EQ(shownTitles(*panel)[intro + 1], "What are SSH, Telnet and Rlogin?");

  // A leaf shows a grey dot; a one-line top-level title gets the 44-point minimum.
  auto leaf = cell(*panel, intro + 1);
  EXPECT_EQ(leaf->toggleButton()->currentImage()->symbolName(), "circle");
  // Row 0 is a one-line top-level title, so its height is the 44-point minimum.
  EXPECT_EQ(panel->tableView()->rectForRowAtIndexPath({0, 0}).height(), 44);
}

TEST_F(ContentsPanel, CollapseAllAndExpandAllFoldTheWholeTree) {
  auto panel = show();
  panel->toggleItem()->simulateTap();
  // After Collapse All only the 17 top-level entries remain, all at level 0.
  EXPECT_EQ(panel->tableView()->numberOfRowsInSection(0), 17u);
  EXPECT_EQ(panel->toggleItem()->title(), "Expand All");
  for (const auto& item : *panel->visibleItems()) EXPECT_EQ(item->level(), 0u);
  panel->toggleItem()->simulateTap();
  EXPECT_EQ(panel->tableView()->numberOfRowsInSection(0), 454u);
  EXPECT_EQ(panel->toggleItem()->title(), "Collapse All");
}

TEST_F(ContentsPanel, SearchFiltersTheVisibleRowsAndMarksEveryMatch) {
  auto panel = show();
  panel->toggleItem()->simulateTap();  // top-level rows only: only they are searched
  std::vector<std::string> expected;
  for (const auto& item : *panel->visibleItems())
    if (lower(item->title().value_or("")).find("putty") != std::string::npos) expected.push_back(*item->title());
  // Between two and 16 matches, so the search has to narrow the list and still leave several rows.
  ASSERT_GT(expected.size(), 1u);
  ASSERT_LT(expected.size(), 17u);
  lists_testing::searchList(*panel, "PUTTY");
  EXPECT_EQ(shownTitles(*panel), expected);
  const auto& marked = cell(*panel, 0)->textLabel()->attributedText();
  std::size_t at = lower(marked.string()).find("putty");
  EXPECT_EQ(marked.attributesAtIndex(at).backgroundColor, ui::Color::systemYellowColor());
  // "putty" is 5 long, so index 5 lies just past a match at the start, and index 0 lies before any
  // later match. Neither may be marked.
  EXPECT_FALSE(marked.attributesAtIndex(at == 0 ? 5 : 0).backgroundColor);

  // Opening a branch while matches show reloads the table, which keeps listing the matches.
  std::size_t row = 0;
  while (!cell(*panel, row)->item()->hasChildren()) ++row;
  std::size_t before = panel->visibleItems()->size();
  cell(*panel, row)->toggleButton()->simulateTap();
  // The tree behind the results grows, yet the rows on screen are still exactly the matches.
  EXPECT_GT(panel->visibleItems()->size(), before);
  EXPECT_EQ(shownTitles(*panel), expected);

  // Leaving the search, rows come back without marks, also in reused cells.
  panel->searchController()->setActive(false);
  // runTurn lets the table reload after the search ends, before the reused cells are checked for
  // leftover yellow runs.
  runTurn();
  for (const auto& path : panel->tableView()->indexPathsForVisibleRows()) {
    const auto& text = cell(*panel, path.row())->textLabel()->attributedText();
    for (const auto& run : text.runs()) EXPECT_FALSE(run.attributes.backgroundColor) << text.string();
  }
}

TEST_F(ContentsPanel, AnEntryWithAPageGoesToTheHandlerAChapterWithoutOneOpensOrCloses) {
  auto panel = show();
  std::vector<std::shared_ptr<CHMTOCItem>> chosen;
  panel->setDidSelectTOCItemHandler([&](CHMTOCViewController& p, ui::TableView& table, const base::IndexPath& path,
                                        const std::shared_ptr<CHMTOCItem>& item) {
    EXPECT_EQ(&p, panel.get());
    EXPECT_EQ(&table, panel->tableView().get());
    // The handler gets the panel, its table and the tapped row. In putty.chm row 2 has the page
    // "/you-what.html".
    EXPECT_EQ(path.row(), 2u);
    chosen.push_back(item);
  });
  panel->tableView()->simulateTapRowAtIndexPath({0, 2});
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0]->path(), "/you-what.html");

  read(record, largeBook());
  // show replaces the panel, and the handler was set only on the previous one, so chosen stays at
  // one entry.
  panel = show();
  std::size_t pair = rowOf(*panel, "Pair");
  panel->tableView()->simulateTapRowAtIndexPath({0, pair});
  EXPECT_FALSE((*panel->visibleItems())[pair]->isExpanded());
  // "Pair" has no page, so the tap closes it instead. 2201 entries minus its single child leaves
  // 2200 rows.
  EXPECT_EQ(panel->tableView()->numberOfRowsInSection(0), 2200u);
  EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(ContentsPanel, LargeListsUseFixedRowsAndReloadForLargeBranchChanges) {
  read(record, largeBook());
  auto listening = std::make_shared<ListeningPresenter>();
  ui::ChangeNotice::shared().setObserver(listening);
  auto panel = show({400, 2000});
  auto table = panel->tableView();
  // toggle scrolls the branch to the top so its cell exists, drops earlier row changes, taps, and
  // expects exactly one recorded change. It then scrolls back so row 0 is laid out for the height
  // checks. When nothing was recorded it returns a default change instead of calling front() on an
  // empty vector.
  auto toggle = [&](const std::string& title) {
    std::size_t row = rowOf(*panel, title);
    table->scrollToRowAtIndexPath({0, row}, ui::TableViewScrollPosition::Top, false);
    runTurn();
    table->takeRowsChanges();
    cell(*panel, row)->toggleButton()->simulateTap();
    auto changes = table->takeRowsChanges();
    EXPECT_EQ(changes.size(), 1u) << title;
    table->scrollToRowAtIndexPath({0, 0}, ui::TableViewScrollPosition::Top, false);
    runTurn();
    return changes.empty() ? ui::TableViewRowsChange{} : changes.front();
  };
  auto longTitleHeight = [&] { return table->rectForRowAtIndexPath({0, 0}).height(); };
  // At 2201 rows every row is fixed at 44, even though the long title needs more than one line.
  EXPECT_EQ(longTitleHeight(), 44);  // 2201 rows

  EXPECT_TRUE(toggle("Huge").reload);  // 1200 rows leave: no animation
  EXPECT_EQ(table->numberOfRowsInSection(0), 1001u);
  EXPECT_EQ(longTitleHeight(), 44);
  // Above 1000 rows heights stay fixed, and at 1000 they are measured. So the long title grows
  // past 44, while the one-line "Big" row in row 1 stays at 44.
  toggle("Pair");  // from 1001 rows to 1000: every height changes
  EXPECT_EQ(table->numberOfRowsInSection(0), 1000u);
  EXPECT_GT(longTitleHeight(), 44);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).height(), 44);
  // Closing "Big" removes its 996 children as an animated batch. Adding or removing the 1200 rows
  // of "Huge" reloads the table instead.
  auto big = toggle("Big");  // a small change below the limit is animated
  EXPECT_FALSE(big.reload);
  EXPECT_EQ(big.batch.deletedRows.size(), 996u);
  EXPECT_TRUE(big.batch.animated);
  toggle("Big");
  // "Big" is open again and "Pair" is still closed, so 1000 + 1200 = 2200 rows.
  EXPECT_TRUE(toggle("Huge").reload);  // 1200 rows come back
  EXPECT_EQ(table->numberOfRowsInSection(0), 2200u);
  // Clearing the shared observer keeps it from reaching later tests.
  ui::ChangeNotice::shared().setObserver({});
}

TEST_F(ContentsPanel, APanelOpenedAgainForTheBookShowsTheSameBranchesAndPlace) {
  auto panel = show({400, 600});
  cell(*panel, rowOf(*panel, "Introduction to PuTTY"))->toggleButton()->simulateTap();
  panel->tableView()->scrollToRowAtIndexPath({0, 100}, ui::TableViewScrollPosition::Top, false);
  runTurn();
  auto first = panel->tableView()->indexPathsForVisibleRows().front();
  // When the panel leaves the window it stores its first visible row for the document in
  // CHMReaderState, under the accessor name as spelled.
  window->setRootViewController(nullptr);  // the panel goes away
  runTurn();
  EXPECT_EQ(CHMReaderState::firstVisbleTOCIndexPath(*document), first);

  auto again = show({400, 600});
  // The new panel restores the closed branch (452 rows, "Expand All") and the stored first row.
  EXPECT_EQ(again->tableView()->numberOfRowsInSection(0), 452u);
  EXPECT_EQ(again->toggleItem()->title(), "Expand All");
  EXPECT_EQ(again->tableView()->indexPathsForVisibleRows().front(), first);

  // As a popover shows it: appearing before it has its size, whose width the rows' heights follow.
  window->setRootViewController(nullptr);
  runTurn();
  // The panel first appears with a zero size. The place restored then must survive the later
  // resize, with the content offset at the exact top of the stored row.
  again = show({0, 0});
  window->setFrame({{0, 0}, {400, 600}});
  runTurn();
  EXPECT_EQ(again->tableView()->indexPathsForVisibleRows().front(), first);
  EXPECT_EQ(again->tableView()->contentOffset().y, again->tableView()->rectForRowAtIndexPath(first).minY());
}

TEST_F(ContentsPanel, APanelClosedWhileItListsMatchesOpensAgainAtTheFirstMatchShown) {
  auto panel = show({400, 600});
  lists_testing::searchList(*panel, "port forwarding");
  auto visible = panel->tableView()->indexPathsForVisibleRows();
  ASSERT_FALSE(visible.empty());
  auto match = cell(*panel, visible.front().row())->item();
  std::size_t row = rowOf(*panel, *match->title());
  // The first match sits more than 20 rows down the tree, so a stored results row could not be
  // mistaken for it.
  ASSERT_GT(row, 20u);  // well below the first screen of the tree
  window->setRootViewController(nullptr);
  runTurn();
  // What is stored is the match's row in the full tree, not its row among the results.
  EXPECT_EQ(CHMReaderState::firstVisbleTOCIndexPath(*document), (base::IndexPath{0, row}));

  auto again = show({400, 600});
  runTurn();
  auto first = again->tableView()->indexPathsForVisibleRows();
  ASSERT_FALSE(first.empty());
  // Opened without a search, the panel starts at that tree row, which holds the same item.
  EXPECT_EQ((*again->visibleItems())[first.front().row()], match);
}

TEST_F(ContentsPanel, AnEPUBWithAnEmptyNavigationMapShowsAnEmptyList) {
  testing_support::TempDir work;
  fs::path folder = book_fixtures::copySource("epub-basic", work.path());
  // The navigation map is replaced with an empty navMap, so the book has no contents entries.
  book_fixtures::writeFile(folder / "OEBPS" / "toc.ncx", "<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" "
                                                        "version=\"2005-1\"><head/><docTitle><text>B</text></docTitle><navMap/></ncx>");
  read(record, book_fixtures::zipEPUB(folder, work.path() / "book.epub"));
  auto panel = show();
  EXPECT_EQ(panel->numAllItems(), 0u);
  EXPECT_EQ(panel->tableView()->numberOfSections(), 1u);
  EXPECT_EQ(panel->tableView()->numberOfRowsInSection(0), 0u);
  // With no entries the toggle still reads "Collapse All". Tapping it and searching must both work
  // on the empty tree, and a search with no matches leaves no sections at all.
  EXPECT_EQ(panel->toggleItem()->title(), "Collapse All");
  panel->toggleItem()->simulateTap();
  lists_testing::searchList(*panel, "one");
  EXPECT_EQ(panel->tableView()->numberOfSections(), 0u);
}

TEST(TOCCell, MarksEveryMatchShowsWhiteWhileActiveAndClampsDeepIndentation) {
  // A fixed text measurer makes heights repeatable. It is reset to nullptr at the end so that
  // other tests measure normally.
  ui::TextMeasurer::setCurrent(std::make_shared<ui::FixedTextMeasurer>());
  auto item = std::make_shared<CHMTOCItem>("Sessionsession log", "/log.html");
  auto cell = std::make_shared<CHMTOCCell>(ui::TableViewCellStyle::Default, CHMTOCCell::kReuseIdentifier);
  // Matching ignores case. "Session" at 0 and "session" at 7 touch, so 7 + 7 gives one yellow run
  // from 0 of length 14.
  cell->setItem(item, "session");
  auto marks = [&] {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (const auto& run : cell->textLabel()->attributedText().runs())
      if (run.attributes.backgroundColor == ui::Color::systemYellowColor()) ranges.push_back({run.range.location, run.range.length});
    return ranges;
  };
  // Back to back, the first one capitalised; the yellow runs merge into one of 14 units.
  EXPECT_EQ(marks(), (std::vector<std::pair<std::size_t, std::size_t>>{{0, 14}}));

  // While highlighted, the text turns white and the marks turn clear. Unhighlighting brings the
  // single mark back and keeps no saved originalAttrText.
  cell->setHighlighted(true, false);
  EXPECT_EQ(cell->textLabel()->attributedText().attributesAtIndex(3).foregroundColor, ui::Color::whiteColor());
  EXPECT_EQ(cell->textLabel()->attributedText().attributesAtIndex(3).backgroundColor, ui::Color::clearColor());
  cell->setHighlighted(false, false);
  EXPECT_EQ(marks().size(), 1u);
  EXPECT_FALSE(cell->originalAttrText());

  // Reused for the same entry without a search text, the row shows no marks.
  cell->setSelected(true, false);
  // Selected, reused and given the same item without a search text, the cell must show neither
  // yellow runs nor the white foreground.
  cell->prepareForReuse();
  cell->setItem(item);
  cell->setSelected(false, false);
  EXPECT_TRUE(marks().empty());
  EXPECT_FALSE(cell->textLabel()->attributedText().attributesAtIndex(3).foregroundColor);

  // Deep entries stop indenting: no width goes negative.
  auto deep = std::make_shared<CHMTOCItem>("Deep", "/deep.html");
  // At level 60 the indentation would exceed both widths. Each width must still give a finite
  // height of at least 44, a label of positive width and a toggle button inside the cell.
  deep->setLevel(60);
  for (double width : {320.0, 120.0}) {
    double height = CHMTOCCell::heightForTOCItem(*deep, width);
    EXPECT_TRUE(std::isfinite(height) && height >= 44) << width;
    cell->setItem(deep);
    cell->setFrame(ui::Rect::make(0, 0, width, 44));
    cell->layoutIfNeeded();
    EXPECT_GT(cell->textLabel()->frame().width(), 0) << width;
    EXPECT_LE(cell->toggleButton()->frame().maxX(), width) << width;
  }
  ui::TextMeasurer::setCurrent(nullptr);
}

}  // namespace
