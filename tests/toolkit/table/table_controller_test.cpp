/*
 * Tests for a generic table view controller and its empty-list placeholder: how the placeholder is
 * added and removed, how search runs, and how the section index is built. Each test takes a fresh
 * Books list from the fixture, fills its rows, shows it in a 320 by 480 window, and then drives
 * the search bar. A search runs as an operation on a background queue, and its results reach the
 * table on the main queue. settle() must therefore run after each typing step and before any row
 * is read. Books counts the placeholder hooks and records each set of results the table is
 * reloaded with, so the tests can check what actually reached the screen.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/error.h"
#include "platform/dispatch/run_loop.h"
#include "toolkit/foundation/collation.h"
#include "toolkit/table/wpj_placeholder_view_controller.h"
#include "toolkit/table/wpj_table_view_controller.h"
#include "tests/support/ui_test.h"

namespace {

// A row item. valueForKey answers the two searchable keys and returns an empty Value for any other
// key, so a search on an unknown key matches nothing.
struct Book {
  std::string title, author;
  base::Value valueForKey(const std::string& key) const {
    if (key == "title") return base::Value(title);
    // An empty author gives a null Value rather than an empty string, so a book without an author
    // can only match through its title.
    if (key == "author") return author.empty() ? base::Value() : base::Value(author);
    return {};
  }
};
using BookPtr = std::shared_ptr<Book>;

// The author defaults to empty, which makes the author key yield no value for that book.
BookPtr book(std::string title, std::string author = {}) { return std::make_shared<Book>(Book{std::move(title), std::move(author)}); }

// A flat, searchable list of books; it writes down what it is told and what the table shows.
struct Books : WPJTableViewController<Book> {
  explicit Books(bool search = true) : WPJTableViewController(ui::TableViewStyle::Plain, search) {
    // "title" is listed twice on purpose: the KAFKA test checks that a repeated key path still
    // yields each matching item only once, with title matches placed ahead of author matches.
    setKeyPathsToSearch({"title", "author", "title"});
  }
  // The rows that allRowItems hands back. Tests replace it and then call reloadData so that the
  // table and the placeholder state follow.
  Items books;
  // Null by default, which means the list has no placeholder and the add and remove hooks are
  // never called.
  std::shared_ptr<ui::ViewController> placeholder;
  // These count the placeholder hook calls, so a test can check that a reload with rows still
  // present removes the placeholder only once.
  int added = 0, removed = 0;
  // Each set of search results the table was reloaded with, as titles.
  std::vector<std::vector<std::string>> shownResults;
  // Called from the filter, on the search queue.
  std::function<void(const std::string& text)> onFilter;

  std::size_t numberOfSections() override { return 1; }
  const Items& allRowItems() override { return books; }
  std::shared_ptr<ui::ViewController> emptyPlaceholderViewController() override { return placeholder; }
  void didAddEmptyPlaceholderViewController() override { ++added; }
  void didRemoveEmptyPlaceholderViewController() override { ++removed; }
  // Wraps the standard filter so a test can see which thread runs it and can block it in place.
  // The hook is copied when the block is made, so onFilter must be set before typing begins.
  FilterBlock searchDisplayControllerFilterBlockForKey(const std::string& keyPath) override {
    auto standard = WPJTableViewController::searchDisplayControllerFilterBlockForKey(keyPath);
    auto hook = onFilter;
    return [standard, hook](const base::Value& value, const std::string& text) {
      if (hook) hook(text);
      return standard(value, text);
    };
  }
  // Results are recorded only while the controller is in results mode with a non-null result set.
  // A cancelled search that never reloads, or a search with no matches, adds nothing here.
  std::size_t numberOfSectionsInTableView(ui::TableView& table) override {
    if (asSearchResultsController() && searchResults()) shownResults.push_back(titles(*searchResults()));
    return WPJTableViewController::numberOfSectionsInTableView(table);
  }
  // The row item can be null, so the cell falls back to empty text instead of dereferencing it.
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const base::IndexPath& path) override {
    auto cell = reusableCellForIndexPath(path);
    auto item = rowItemAtIndexPath(path);
    cell->textLabel()->setText(item ? item->title : "");
    return cell;
  }
  static std::vector<std::string> titles(const Items& items) {
    std::vector<std::string> out;
    for (const auto& b : items) out.push_back(b->title);
    return out;
  }
};

class TableControllerTest : public testing_support::UITest {
 protected:
  // gtest builds a new fixture for each test, so every test starts with an unshown, searchable,
  // empty list.
  std::shared_ptr<Books> list = std::make_shared<Books>();

  // The window is stored so the shown controller stays alive for the rest of the test.
  void show() { window = showInWindow(list, {320, 480}); }
  // Reads the text of the visible cells in on-screen order. All lists used here are short enough
  // to fit in 480 points.
  std::vector<std::string> rows() {
    std::vector<std::string> texts;
    for (const auto& cell : list->tableView()->visibleCells()) texts.push_back(cell->textLabel()->text());
    return texts;
  }
  // Valid only while search is on, which is the Books default.
  ui::SearchBar& bar() { return *list->searchController()->searchBar(); }
  // Lets the queue finish what it was given and the main queue take the results.
  void settle() {
    // Waits, with a limit of 30, for the latest search operation to finish. The extra turn then
    // lets the main queue apply the results. With no operation, it only runs a turn.
    if (auto operation = list->currentSearchOperation())
      dispatch::RunLoop::main().runUntil([&] { return operation->isFinished(); }, 30);
    runTurn();
  }
  std::shared_ptr<ui::Window> window;
};

// An empty list installs its placeholder as a child controller whose view sits inside the table,
// and takes it out again once rows appear.
TEST_F(TableControllerTest, AnEmptyListShowsItsPlaceholderUntilItHasRows) {
  list->placeholder = WPJPlaceholderViewController::init();
  show();
  EXPECT_TRUE(list->isEmpty());
  EXPECT_EQ(list->placeholder->parentViewController(), list);
  EXPECT_EQ(list->placeholder->view()->superview(), list->tableView());
  // At least once, because the table can be laid out more than once before the test reads the
  // counter.
  EXPECT_GE(list->added, 1);

  list->books = {book("Emma")};
  list->tableView()->reloadData();
  EXPECT_FALSE(list->isEmpty());
  EXPECT_EQ(list->placeholder->parentViewController(), nullptr);
  EXPECT_EQ(list->removed, 1);
  // A second reload while rows are still present must not call the removal hook again.
  list->tableView()->reloadData();
  EXPECT_EQ(list->removed, 1);

  // Without a placeholder the list shows an empty table and is never told of one.
  auto bare = std::make_shared<Books>(false);
  showInWindow(bare);
  // isEmpty stays false with no rows here, because this list has no placeholder to show.
  EXPECT_FALSE(bare->isEmpty());
  EXPECT_EQ(bare->added, 0);
  EXPECT_EQ(bare->tableView()->numberOfSections(), 1u);
}

// The filter for "a" blocks on its first call until release is set. The "b" is typed meanwhile, so
// the older operation is cancelled mid-run while the "ab" search goes ahead.
TEST_F(TableControllerTest, ANewerSearchCancelsTheOlderAndOnlyItsResultsReachTheMainThread) {
  list->books = {book("Anna"), book("Abbey"), book("Cabbage"), book("Dune")};
  show();
  std::promise<void> firstStarted, release;
  auto released = release.get_future().share();
  std::atomic<bool> started{false}, filteredOnMain{false};
  list->onFilter = [&](const std::string& text) {
    if (dispatch::isMainThread()) filteredOnMain = true;
    // The filter runs once per item and key path. exchange makes only the very first "a" call
    // block, so later calls and the "ab" search run freely.
    if (text == "a" && !started.exchange(true)) {
      firstStarted.set_value();
      released.wait();
    }
  };
  bar().simulateTyping("a");
  auto first = list->currentSearchOperation();
  // Blocks until the background search is inside the filter, so the cancellation below lands while
  // that search is still running.
  firstStarted.get_future().wait();
  bar().simulateTyping("b");
  EXPECT_TRUE(first->isCancelled());
  // Lets the cancelled "a" operation run to its end. Any results it produces must not be
  // delivered.
  release.set_value();
  settle();

  EXPECT_FALSE(filteredOnMain);
  EXPECT_TRUE(list->asSearchResultsController());
  // Exactly one reload, holding the "ab" results ("abbey" and "cabbage" contain "ab"; "anna" and
  // "dune" do not). The cancelled search never reached the table.
  EXPECT_EQ(list->shownResults, (std::vector<std::vector<std::string>>{{"Abbey", "Cabbage"}}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"Abbey", "Cabbage"}));
}

// After "ab" narrows the rows, a backspace back to "a" filters all four books again. That is why
// Anna returns even though it was not in the previous results.
TEST_F(TableControllerTest, ASearchAlwaysFiltersTheWholeListSoBackspacingBringsMatchesBack) {
  list->books = {book("Anna"), book("Abbey"), book("Cabbage"), book("Dune")};
  show();
  bar().simulateTyping("ab");
  settle();
  EXPECT_EQ(rows(), (std::vector<std::string>{"Abbey", "Cabbage"}));
  bar().simulateDeleteBackward();
  settle();
  EXPECT_EQ(rows(), (std::vector<std::string>{"Anna", "Abbey", "Cabbage"}));
  // While searching, index paths refer to the results, so row 2 is Cabbage and not the list's
  // third book, Abbey.
  EXPECT_EQ(list->rowItemAtIndexPath({0, 2})->title, "Cabbage");
  // Duplicate paths are dropped, and the items come back in ascending row order: rows 2, 0 and 2
  // give Anna, then Cabbage.
  EXPECT_EQ(Books::titles(list->rowItemsAtIndexPaths({{0, 2}, {0, 0}, {0, 2}})), (std::vector<std::string>{"Anna", "Cabbage"}));
}

TEST_F(TableControllerTest, MatchesOfTheFirstKeyPathComeFirstEachItemOnceIgnoringCase) {
  list->books = {book("Straße", "Kafka"), book("Castle", "Kafka"), book("Kafka on the Shore", "Murakami"), book("Strasse Blues")};
  show();
  // Title matches come first: "Kafka on the Shore". Author matches follow in list order: Straße,
  // then Castle. Each appears once, although "title" is searched twice.
  bar().simulateTyping("KAFKA");
  settle();
  EXPECT_EQ(rows(), (std::vector<std::string>{"Kafka on the Shore", "Straße", "Castle"}));
  // The bar is cleared first so the new text replaces "KAFKA" instead of being appended to it.
  bar().simulateClear();
  bar().simulateTyping("strasse");
  settle();
  // Per the expected rows, "strasse" matches the "ß" spelling as well as the "ss" one.
  EXPECT_EQ(rows(), (std::vector<std::string>{"Straße", "Strasse Blues"}));
}

// A search with no matches leaves the results null and the table with zero sections. The
// placeholder is never added, because the list itself is not empty.
TEST_F(TableControllerTest, ASearchWithoutMatchesShowsNoSectionsAndNoPlaceholderAndCancelShowsTheList) {
  list->placeholder = WPJPlaceholderViewController::init();
  list->books = {book("Anna"), book("Dune")};
  show();
  bar().simulateTyping("zz");
  settle();
  EXPECT_TRUE(list->asSearchResultsController());
  EXPECT_FALSE(list->searchResults());
  EXPECT_EQ(list->tableView()->numberOfSections(), 0u);
  EXPECT_FALSE(list->isEmpty());
  EXPECT_EQ(list->added, 0);

  // Cancelling leaves results mode at once, without a settle, and the full list is shown again.
  bar().simulateCancelButtonClick();
  EXPECT_FALSE(list->asSearchResultsController());
  EXPECT_EQ(rows(), (std::vector<std::string>{"Anna", "Dune"}));
}

TEST_F(TableControllerTest, TheSectionIndexIsTheSearchSymbolThenTheCollationsTitles) {
  // Two sections of 20 rows each make the content taller than 480 points, so tapping an index
  // entry can actually scroll.
  struct Sectioned : Books {
    Sectioned() : Books(true) { setShowsSectionIndexTitles(true); }
    std::size_t numberOfSections() override { return 2; }
    std::size_t numberOfRowItemsForSection(std::size_t) override { return 20; }
    std::optional<std::string> sectionIndexTitleForSection(std::size_t s) override { return s == 0 ? "A" : "C"; }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const base::IndexPath& path) override {
      return reusableCellForIndexPath(path);
    }
  };
  auto sectioned = std::make_shared<Sectioned>();
  EXPECT_TRUE(sectioned->hasMultipleSections());
  // With showsSectionIndexTitles on, hasMultipleSections is forced to true, and trying to turn it
  // off must raise.
  try {
    sectioned->setHasMultipleSections(false);
    ADD_FAILURE();
  } catch (const base::Exception& e) {
    EXPECT_EQ(e.name(), "NSInternalInconsistencyException");
    EXPECT_EQ(e.reason(), "You can not disable hasMultipleSections when showsSectionIndexTitles is YES");
  }
  showInWindow(sectioned, {320, 480});
  auto table = sectioned->tableView();
  const auto& titles = *table->sectionIndexTitles();
  // The index lists the search symbol, then the collation's full list of titles, not only the two
  // titles the sections carry.
  EXPECT_EQ(titles.front(), ui::TableView::kIndexSearch);
  EXPECT_EQ(std::vector<std::string>(titles.begin() + 1, titles.end()), wpj_collationSectionTitles());
  EXPECT_EQ(table->headerTitleForSection(1), "C");

  // This position counts the search symbol at the front, so it is the index into the table's index
  // list, not into the collation's titles.
  std::size_t c = std::find(titles.begin(), titles.end(), "C") - titles.begin();
  // The tap returns the matching section, 1, and scrolls down to it.
  EXPECT_EQ(table->simulateTapSectionIndexTitleAtIndex(c), 1);
  EXPECT_GT(table->contentOffset().y, 0);
  EXPECT_EQ(table->simulateTapSectionIndexTitleAtIndex(c - 1), -1);  // "B": no section carries it
  EXPECT_EQ(table->simulateTapSectionIndexTitleAtIndex(0), -1);      // the search symbol: back to the top
  EXPECT_EQ(table->contentOffset().y, 0);
}

// A controller made straight from the base class must raise when asked for rows, naming both the
// hook and the class.
TEST_F(TableControllerTest, AHookTheSubclassMustAnswerRaisesNamingItAndTheClass) {
  auto bare = WPJTableViewController<Book>::initWithStyle(ui::TableViewStyle::Plain);
  try {
    bare->allRowItems();
    ADD_FAILURE();
  } catch (const base::Exception& e) {
    EXPECT_EQ(e.name(), "NSInternalInconsistencyException");
    EXPECT_EQ(e.reason(), "You must override allRowItems in this subclass: WPJTableViewController");
  }
  // The search key paths are likewise required, and reading them without setting them raises.
  EXPECT_THROW(bare->keyPathsToSearch(), base::Exception);
}

// The placeholder's title and description stack spans the layout margins horizontally and is
// centred vertically: 480 / 2 = 240.
TEST_F(TableControllerTest, ThePlaceholderStacksItsPartsInTheMiddleOrShowsOnlyASpinner) {
  auto placeholder = WPJPlaceholderViewController::init();
  placeholder->setTitle("No Documents");
  placeholder->descriptionLabel()->setText("Tap the “+” button to add documents.");
  showInWindow(placeholder, {320, 480});
  EXPECT_EQ(placeholder->titleLabel()->text(), "No Documents");
  EXPECT_EQ(placeholder->descriptionLabel()->textColor(), ui::Color::systemGray2Color());
  auto stack = placeholder->titleLabel()->superview();
  ui::Rect margins = placeholder->view()->layoutMarginsFrame();
  EXPECT_EQ(stack->frame().minX(), margins.minX());
  EXPECT_EQ(stack->frame().width(), margins.width());
  EXPECT_NEAR(stack->frame().midY(), 240, 0.5);
  // Spinner-only mode can no longer be turned on once the view is shown with its labels.
  EXPECT_THROW(placeholder->setShowsActivityIndicatorViewOnly(true), base::Exception);

  auto spinner = WPJPlaceholderViewController::init();
  spinner->setShowsActivityIndicatorViewOnly(true);
  showInWindow(spinner, {320, 480});
  // In spinner-only mode the view holds just one subview, centred horizontally at 320 / 2 = 160.
  ASSERT_EQ(spinner->view()->subviews().size(), 1u);
  EXPECT_EQ(spinner->view()->subviews()[0]->className(), "UIActivityIndicatorView");
  EXPECT_EQ(spinner->view()->subviews()[0]->frame().midX(), 160);
}

}  // namespace
