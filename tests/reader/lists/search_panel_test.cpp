/*
 * Tests the whole-document search panel against a six-page CHM that is generated once per process.
 * The fixture reopens that book over the default one, linked to the same record. Each test shows a
 * bare root in a 1024×768 window and presents the panel in a full-screen navigation stack. It then
 * drives the search bar, waits on the panel's search operation, and reads back the status line,
 * the section headers and the table rows. The tests cover first focus and layout, hits arriving
 * page by page, repeated and changed terms, and resuming from the document's saved search info.
 * They also cover cancellation, replaced searches, selection reporting and an empty book. The last
 * test checks CHMSearchCell alone.
 */
#include <gtest/gtest.h>

#include "engine/chm_document.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "reader/chm_search_cell.h"
#include "reader/chm_search_view_controller.h"
#include "tests/engine/book_fixtures.h"
#include "tests/reader/lists/reading_session.h"

namespace fs = std::filesystem;

namespace {

using lists_testing::ReadingSession;

// Six pages titled "Page 0" to "Page 5": "needle" once on pages 0 and 5, twice on page 2; "unique"
// once on page 4.
fs::path searchBook() {
  static testing_support::TempDir* work = new testing_support::TempDir;
  static const fs::path built = [] {
    // Counting case-insensitively, "needle" occurs once on page 0, twice on page 2 (one lowercase,
    // one uppercase) and once on page 5, which makes four hits in three sections. Page 4 alone
    // holds "unique".
    const char* bodies[] = {"needle at the start", "hay", "a needle and a NEEDLE", "hay", "one unique word", "last needle"};
    book_fixtures::Files files, contents;
    for (int i = 0; i < 6; ++i) {
      std::string name = "p" + std::to_string(i) + ".htm";
      files.push_back({name, std::string("<html><body><p>") + bodies[i] + "</p></body></html>"});
      contents.push_back({"Page " + std::to_string(i), name});
    }
    // The book is built in a "search" subfolder of its own directory, apart from the fixture's
    // book.
    return book_fixtures::generateCHM(work->path() / "search", files, contents);
  }();
  return built;
}

// A status line as it was shown: the text and whether the indicator turned.
struct Status {
  std::string text;
  bool animating;
  friend bool operator==(const Status&, const Status&) = default;
};
// GoogleTest uses this to print a Status in failure messages, for example "4 Results" turning.
void PrintTo(const Status& s, std::ostream* os) { *os << "\"" << s.text << "\"" << (s.animating ? " turning" : ""); }

class SearchPanel : public ReadingSession {
 protected:
  void SetUp() override {
    ReadingSession::SetUp();
    // The fixture's record now points at the search book, so lastSearchInfo and the TOC items come
    // from it.
    read(record, searchBook());
    root = ui::ViewController::init();
    window = showInWindow(root, {1024, 768});
  }
  // A new panel in a navigation stack presented full screen (so it has the Close item).
  std::shared_ptr<CHMSearchViewController> open() {
    auto panel = CHMSearchViewController::init();
    navigation = ui::NavigationController::initWithRootViewController(panel);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    // The stack is presented without animation, and the turn that follows puts the panel on screen
    // before it is returned.
    root->present(navigation, false);
    runTurn();
    return panel;
  }
  void close(const std::shared_ptr<CHMSearchViewController>& panel) {
    panel->navigationItem()->leftBarButtonItem()->simulateTap();
    // The close is given a step of time to complete before the check. A failed ASSERT here only
    // leaves the helper.
    advance(1);
    ASSERT_FALSE(root->presentedViewController());
  }
  void searchFor(CHMSearchViewController& panel, const std::string& term) {
    // Clearing first makes the term replace any earlier text instead of being appended.
    panel.searchBar()->simulateClear();
    panel.searchBar()->simulateTyping(term);
    panel.searchBar()->simulateSearchButtonClick();
  }
  void waitForSearch(CHMSearchViewController& panel) {
    auto operation = panel.searchOperation();
    ASSERT_TRUE(operation);
    ASSERT_TRUE(dispatch::RunLoop::main().runUntil([&] { return operation->isFinished(); }, 30));
    runTurn();
  }
  Status status(CHMSearchViewController& panel) {
    return {panel.statusLabel()->text(), panel.activityIndicator()->isAnimating()};
  }
  std::vector<std::string> headers(CHMSearchViewController& panel) {
    std::vector<std::string> out;
    auto table = panel.tableView();
    for (std::size_t s = 0; s < table->numberOfSections(); ++s)
      out.push_back(table->headerTitleForSection(s).value_or("") + " ×" + std::to_string(table->numberOfRowsInSection(s)));
    return out;
  }

  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<ui::NavigationController> navigation;
  std::shared_ptr<ui::Window> window;
  // These headers follow from the counts in searchBook: pages 0, 2 and 5 with 1, 2 and 1 rows.
  const std::vector<std::string> kNeedlePages = {"Page 0 ×1", "Page 2 ×2", "Page 5 ×1"};
};

TEST_F(SearchPanel, ABookNeverSearchedFocusesTheEmptyFieldWithoutAStatus) {
  auto panel = open();
  runTurn();  // the field takes the focus on the turn after the panel appeared
  EXPECT_TRUE(panel->searchBar()->isEditing());
  EXPECT_EQ(panel->searchBar()->text(), "");
  EXPECT_EQ(panel->searchBar()->placeholder(), "Search Whole Document");
  EXPECT_EQ(panel->navigationItem()->titleView(), panel->searchBar());
  EXPECT_EQ(status(*panel), (Status{"", false}));
  EXPECT_FALSE(panel->searchOperation());
  // The field fills the bar's row; the status line is the stack's toolbar.
  EXPECT_EQ(panel->searchBar()->frame().width(), navigation->navigationBar()->bounds().width() - 2 * ui::NavigationBar::kEdgePadding -
                                                     panel->navigationItem()->leftBarButtonItem()->view()->frame().width() -
                                                     ui::NavigationBar::kItemSpacing);
  EXPECT_FALSE(navigation->isToolbarHidden());
  // The indicator sits at slot 0 and the label at slot 2. The last slot has the same width as the
  // first.
  ASSERT_EQ(panel->toolbarItems().size(), 5u);
  EXPECT_EQ(panel->toolbarItems()[0]->customView(), panel->activityIndicator());
  EXPECT_EQ(panel->toolbarItems()[2]->customView(), panel->statusLabel());
  EXPECT_EQ(panel->toolbarItems()[4]->width(), panel->toolbarItems()[0]->width());
}

TEST_F(SearchPanel, HitsArriveByPageWhileTheSearchRunsAndTheStatusCountsThem) {
  auto panel = open();
  std::vector<Status> shown;
  // Every text change is recorded, so the counts show how the status grows: page 0 gives 1, page 2
  // adds 2 to make 3, and page 5 makes 4.
  auto watch = panel->statusLabel()->observe("text", [&] { shown.push_back(status(*panel)); });
  searchFor(*panel, "needle");
  EXPECT_EQ(status(*panel), (Status{"Searching...", true}));
  waitForSearch(*panel);
  EXPECT_EQ(headers(*panel), kNeedlePages);
  // A status for every page with hits while the indicator turns, then it stops.
  EXPECT_EQ(shown, (std::vector<Status>{{"Searching...", true}, {"1 Result", true}, {"3 Results", true}, {"4 Results", true}}));
  EXPECT_EQ(status(*panel), (Status{"4 Results", false}));

  // Row {1, 1} is the second hit of "Page 2", the uppercase one. Index 17 falls inside "NEEDLE",
  // which is colored. Index 3 starts the lowercase "needle", which is the other row's hit and
  // stays plain.
  auto cell = std::dynamic_pointer_cast<CHMSearchCell>(panel->tableView()->cellForRowAtIndexPath({1, 1}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->textLabel()->text(), "…a needle and a NEEDLE…");
  EXPECT_EQ(cell->textLabel()->attributedText().attributesAtIndex(17).backgroundColor, CHMSearchCell::hitColor());
  EXPECT_FALSE(cell->textLabel()->attributedText().attributesAtIndex(3).backgroundColor);

  struct Case {
    std::string term, status;
  };
  // "qwertz" matches nothing. "UNIQUE" still matches page 4, since the search ignores case.
  for (const Case& c : {Case{"qwertz", "No Matches Found"}, Case{"UNIQUE", "1 Result"}}) {
    searchFor(*panel, c.term);
    waitForSearch(*panel);
    EXPECT_EQ(status(*panel), (Status{c.status, false})) << c.term;
  }
}

TEST_F(SearchPanel, SearchAgainAfterACompleteSearchStartsNothingAndANewTermStartsOver) {
  auto panel = open();
  searchFor(*panel, "needle");
  waitForSearch(*panel);
  auto finished = panel->searchOperation();
  // When the search is complete, pressing Search keeps the finished operation and leaves the list
  // as it was.
  panel->searchBar()->simulateSearchButtonClick();
  EXPECT_EQ(panel->searchOperation(), finished);
  EXPECT_EQ(headers(*panel), kNeedlePages);
  EXPECT_EQ(status(*panel), (Status{"4 Results", false}));

  // One more character: the list, the record and the status are cleared; Search starts at page 0.
  panel->searchBar()->simulateTyping("s");
  EXPECT_EQ(panel->tableView()->numberOfSections(), 0u);
  EXPECT_FALSE(document->lastSearchInfo());
  EXPECT_EQ(panel->lastSearchedTOCIndex(), -1);
  EXPECT_EQ(status(*panel), (Status{"", false}));
  panel->searchBar()->simulateSearchButtonClick();
  EXPECT_EQ(panel->searchOperation()->searchFromTOCIndex(), 0);
  EXPECT_EQ(panel->searchOperation()->searchTerm(), "needles");
  waitForSearch(*panel);
  EXPECT_EQ(status(*panel), (Status{"No Matches Found", false}));
}

TEST_F(SearchPanel, AReopenedPanelShowsTheLastSearchAndContinuesOneThatStopped) {
  auto panel = open();
  searchFor(*panel, "needle");
  waitForSearch(*panel);
  // The scroll position is stored in the document's lastSearchInfo when the panel closes.
  panel->tableView()->scrollToRowAtIndexPath({1, 1}, ui::TableViewScrollPosition::Top, false);
  auto firstVisible = panel->tableView()->indexPathsForVisibleRows().front();
  close(panel);
  auto groups = document->lastSearchInfo()->searchResult;
  EXPECT_EQ(document->lastSearchInfo()->firstVisibleIndexPath, firstVisible);

  // Complete: shown as it was, scrolled to the same row, and not searched again.
  panel = open();
  EXPECT_EQ(panel->searchBar()->text(), "needle");
  EXPECT_EQ(headers(*panel), kNeedlePages);
  EXPECT_EQ(panel->tableView()->indexPathsForVisibleRows().front(), firstVisible);
  EXPECT_EQ(status(*panel), (Status{"4 Results", false}));
  EXPECT_FALSE(panel->searchOperation());
  close(panel);

  // Stopped after page 1 with the hit of page 0: the search goes on from page 2, the hit not repeated.
  auto info = document->lastSearchInfo();
  // The saved result is cut to the page 0 group, and page 1 is marked as the last searched.
  // Resuming at index 2 must give back the same three headers, with no second "Page 0".
  info->searchResult = std::make_shared<const CHMSearchResultGroups>(CHMSearchResultGroups{groups->front()});
  info->lastSearchedTOCIndex = 1;
  panel = open();
  ASSERT_TRUE(panel->searchOperation());
  EXPECT_EQ(panel->searchOperation()->searchFromTOCIndex(), 2);
  waitForSearch(*panel);
  EXPECT_EQ(headers(*panel), kNeedlePages);
  close(panel);

  // A record that only names the term (a look-up from the page) is searched from the first page.
  document->setLastSearchInfo(std::make_shared<CHMSearchInfo>());
  document->lastSearchInfo()->searchTerm = "needle";
  panel = open();
  EXPECT_EQ(panel->searchOperation()->searchFromTOCIndex(), 0);
  waitForSearch(*panel);
  EXPECT_EQ(headers(*panel), kNeedlePages);
}

TEST_F(SearchPanel, ClosingCancelsTheSearchAndAReplacedSearchChangesNothingAnyMore) {
  auto panel = open();
  searchFor(*panel, "needle");
  auto running = panel->searchOperation();
  close(panel);
  // The operation that was still running is cancelled, not left to report to a closed panel.
  EXPECT_TRUE(running->isCancelled());

  // The reports of a search replaced by typing are dropped, also those it sent before the change.
  panel = open();
  searchFor(*panel, "needle");
  auto replaced = panel->searchOperation();
  replaced->waitUntilFinished();  // its reports wait on the main queue
  // Changing the term drops the queued reports of the old operation. After the turn, the list and
  // the status are still empty.
  panel->searchBar()->simulateTyping("x");
  runTurn();
  EXPECT_EQ(panel->tableView()->numberOfSections(), 0u);
  EXPECT_EQ(status(*panel), (Status{"", false}));
}

TEST_F(SearchPanel, AChosenHitGoesToTheOwnerWithItsPageAndItsPlaceAmongThePageHits) {
  auto panel = open();
  struct Chosen {
    base::IndexPath path;
    std::shared_ptr<CHMTOCItem> item;
    std::string summary;
  };
  std::vector<Chosen> chosen;
  // The handler gets the panel, its table, the tapped path, the page's TOC item and the hit
  // itself.
  panel->setDidSelectSearchResultHandler([&](CHMSearchViewController& p, ui::TableView& table, const base::IndexPath& path,
                                             const std::shared_ptr<CHMTOCItem>& item, const CHMSearchResult& result) {
    EXPECT_EQ(&p, panel.get());
    EXPECT_EQ(&table, panel->tableView().get());
    chosen.push_back({path, item, result.summary});
  });
  searchFor(*panel, "needle");
  waitForSearch(*panel);
  panel->tableView()->simulateTapRowAtIndexPath({1, 1});
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].path, (base::IndexPath{1, 1}));  // the second match of its page
  // The item is the document's own contents entry for the page, not a copy made for the hit.
  EXPECT_EQ(chosen[0].item, document->TOCItemAtRelativePath("/p2.htm"));
  EXPECT_EQ(chosen[0].summary, "…a needle and a NEEDLE…");
  close(panel);

  // A page that the contents do not list: an entry holding only its path stands in.
  testing_support::TempDir work;
  fs::path folder = book_fixtures::copySource("epub-basic", work.path());
  // The rewritten navMap is empty, so this EPUB has no contents entries at all.
  book_fixtures::writeFile(folder / "OEBPS" / "toc.ncx", "<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" "
                                                        "version=\"2005-1\"><head/><docTitle><text>B</text></docTitle><navMap/></ncx>");
  read(record, book_fixtures::zipEPUB(folder, work.path() / "book.epub"));
  chosen.clear();
  panel = open();
  panel->setDidSelectSearchResultHandler([&](CHMSearchViewController&, ui::TableView&, const base::IndexPath& path,
                                             const std::shared_ptr<CHMTOCItem>& item, const CHMSearchResult& result) {
    chosen.push_back({path, item, result.summary});
  });
  searchFor(*panel, "two");
  waitForSearch(*panel);
  panel->tableView()->simulateTapRowAtIndexPath({0, 0});
  ASSERT_EQ(chosen.size(), 1u);
  // The hit lies on the last spine page. Its entry has only that path and no title.
  EXPECT_EQ(chosen[0].item->path(), document->spine()->back());
  EXPECT_FALSE(chosen[0].item->title());
}

TEST_F(SearchPanel, ABookWithoutPagesFindsNothingAtOnce) {
  testing_support::TempDir work;
  // The contents list is empty, so the spine is empty. The page holding "needle" is never
  // searched, and the search ends with no matches.
  read(record, book_fixtures::generateCHM(work.path(), {{"index.htm", "<p>needle</p>"}}, {}));
  ASSERT_TRUE(document->spine() && document->spine()->empty());
  auto panel = open();
  searchFor(*panel, "needle");
  waitForSearch(*panel);
  EXPECT_EQ(status(*panel), (Status{"No Matches Found", false}));
}

TEST(SearchCell, AHighlightedOrSelectedRowShowsTheSummaryWithoutTheHitGround) {
  CHMSearchCell cell(ui::TableViewCellStyle::Default, CHMSearchCell::kReuseIdentifier);
  // The range {4, 2} covers "ab" in "…xx ab yy…": "…" is index 0, "xx" is 1–2, the space is 3, and
  // "ab" is 4–5.
  cell.setSearchResult(CHMSearchResult{"ab", "…xx ab yy…", {4, 2}});
  auto ground = [&] { return cell.textLabel()->attributedText().attributesAtIndex(4).backgroundColor; };
  EXPECT_EQ(ground(), CHMSearchCell::hitColor());
  EXPECT_EQ(cell.textLabel()->numberOfLines(), 0);
  // Highlighting or selecting removes the hit background. Clearing both puts it back.
  cell.setHighlighted(true, false);
  EXPECT_FALSE(ground());
  cell.setHighlighted(false, false);
  cell.setSelected(true, false);
  EXPECT_FALSE(ground());
  cell.setSelected(false, false);
  EXPECT_EQ(ground(), CHMSearchCell::hitColor());
  // Reuse drops the stored result, so a recycled cell shows no stale hit.
  cell.prepareForReuse();
  EXPECT_FALSE(cell.searchResult());
}

}  // namespace
