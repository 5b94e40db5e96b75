/*
 * Tests the in-memory table controllers, a flat WPJKVOTableViewController and a
 * WPJMultipleSectionsKVOTableViewController over Fruit items, and then WPJAsyncFileDeleter. Shown
 * sorts items by name, ignoring case, and puts the name in each cell. The fixture registers a
 * presenter with ui::ChangeNotice for each test and clears it afterwards. It also holds the
 * windows so the lists stay shown. The tests check the row batches the table receives, removal by
 * identity, changes held back while search results show, sectioning by collation title, and a
 * deleter that frees a path at once but finishes its background work later.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/app_paths.h"
#include "platform/base/error.h"
#include "platform/base/strings.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/change_notice.h"
#include "toolkit/table/wpj_async_file_deleter.h"
#include "toolkit/table/wpj_kvo_table_view_controller.h"
#include "toolkit/table/wpj_multiple_sections_kvo_table_view_controller.h"
#include "tests/support/temp_home.h"
#include "tests/support/ui_test.h"

namespace {

struct Fruit {
  std::string name;
  // Returns the name for the key "name" and an empty Value for any other key.
  base::Value valueForKey(const std::string& key) const { return key == "name" ? base::Value(name) : base::Value(); }
};
using FruitPtr = std::shared_ptr<Fruit>;
FruitPtr fruit(std::string name) { return std::make_shared<Fruit>(Fruit{std::move(name)}); }

// Case-insensitive by name.
int byName(const FruitPtr& a, const FruitPtr& b) {
  std::string x = base::lowercased(a->name), y = base::lowercased(b->name);
  // Both sides are lower-cased first, so "Kiwi" against "KIWI" gives 0.
  return x < y ? -1 : x > y ? 1 : 0;
}

template <class Base>
struct Shown : Base {
  explicit Shown(bool search = false) : Base(ui::TableViewStyle::Plain, search) {
    // Sorting and search keys are set in the constructor, before any item can be added.
    this->setSortComparator(byName);
    this->setKeyPathsToSearch({"name"});
  }
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const base::IndexPath& path) override {
    auto cell = this->reusableCellForIndexPath(path);
    auto item = this->rowItemAtIndexPath(path);
    cell->textLabel()->setText(item ? item->name : "");
    return cell;
  }
};
using Flat = Shown<WPJKVOTableViewController<Fruit>>;
using Sectioned = Shown<WPJMultipleSectionsKVOTableViewController<Fruit>>;

// Keeps what the table tells a presenter, so that the tests see reloads and batches.
struct Presenter : ui::ChangeObserver {
  void modelDidChange(const std::vector<ui::Change>&) override {}
};

class KVOTableTest : public testing_support::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    // Every test runs with the observer set, and TearDown clears it with an empty pointer so it
    // does not outlive the test.
    ui::ChangeNotice::shared().setObserver(presenter);
  }
  void TearDown() override {
    ui::ChangeNotice::shared().setObserver({});
    UITest::TearDown();
  }
  template <class List>
  std::vector<std::vector<std::string>> shown(List& list) {
    auto table = list.tableView();
    std::vector<std::vector<std::string>> sections(table->numberOfSections());
    for (const auto& path : table->indexPathsForVisibleRows())
      sections[path.section()].push_back(table->cellForRowAtIndexPath(path)->textLabel()->text());
    return sections;
  }
  std::shared_ptr<Presenter> presenter = std::make_shared<Presenter>();
  // The windows live as long as the fixture, so the lists stay on screen for the whole test.
  std::vector<std::shared_ptr<ui::Window>> windows;
};

using Rows = std::vector<std::vector<std::string>>;

TEST_F(KVOTableTest, AFlatListAnimatesEachChangeItsFirstAndLastRowAsItsSection) {
  auto list = std::make_shared<Flat>();
  windows.push_back(showInWindow(list, {320, 2000}));
  auto table = list->tableView();
  // Drops the changes made while showing, so the next take holds only what the test does.
  table->takeRowsChanges();

  auto cherry = fruit("Cherry");
  ASSERT_NO_THROW(list->addRowItem(cherry));  // the first row comes as the list's section
  auto changes = table->takeRowsChanges();
  ASSERT_EQ(changes.size(), 1u);
  // Into an empty list, one item arrives as an inserted section rather than an inserted row.
  EXPECT_EQ(changes[0].batch.insertedSections, (std::set<std::size_t>{0}));

  ASSERT_NO_THROW(list->addRowItems({fruit("banana"), fruit("Apple"), fruit("date")}));
  EXPECT_EQ(shown(*list), (Rows{{"Apple", "banana", "Cherry", "date"}}));
  EXPECT_EQ(list->indexForRowItem(cherry), 2u);
  // A new object with an equal name is not found, because lookup is by identity.
  EXPECT_EQ(list->indexForRowItem(fruit("Cherry")), Flat::kNotFound);

  list->deleteRowItemAtIndex(0);
  list->deleteRowItem(list->items().back());
  EXPECT_EQ(shown(*list), (Rows{{"banana", "Cherry"}}));
  table->takeRowsChanges();
  ASSERT_NO_THROW(list->deleteRowItems(list->items()));  // the last row goes with its section
  changes = table->takeRowsChanges();
  EXPECT_EQ(changes.back().batch.deletedSections, (std::set<std::size_t>{0}));
  EXPECT_EQ(table->numberOfSections(), 0u);

  // Into an empty list several items come as one reload.
  list->addRowItems({fruit("fig"), fruit("elder")});
  changes = table->takeRowsChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes[0].reload);
  EXPECT_EQ(shown(*list), (Rows{{"elder", "fig"}}));

  // A delete confirmed in the table removes the row's item.
  table->setEditing(true, false);
  // Editing is on, and the call reports whether the table let the row be deleted.
  ASSERT_TRUE(table->simulateDeleteRowAtIndexPath({0, 0}));
  EXPECT_EQ(shown(*list), (Rows{{"fig"}}));
}

TEST_F(KVOTableTest, RemovingAnItemRemovesThatVeryItemNotAnotherEqualOne) {
  auto list = std::make_shared<Flat>();
  windows.push_back(showInWindow(list, {320, 2000}));
  auto first = fruit("kiwi"), second = fruit("Kiwi"), third = fruit("KIWI");
  list->addRowItems({fruit("apple"), first, second, third, fruit("lime")});
  // second compares equal to first and third; exactly that object must go, leaving the other two
  // in place.
  list->deleteRowItem(second);
  ASSERT_EQ(list->items().size(), 4u);
  EXPECT_EQ(list->items()[1], first);
  EXPECT_EQ(list->items()[2], third);
  // Also after its sort key changed.
  third->name = "aaa";
  // third's name changed after it was inserted, so it no longer sits where the sort would put it,
  // yet it is still found and removed.
  list->deleteRowItem(third);
  EXPECT_EQ(shown(*list), (Rows{{"apple", "kiwi", "lime"}}));

  auto sectioned = std::make_shared<Sectioned>();
  sectioned->setKeyForStringToGetIndexTitle("name");
  windows.push_back(showInWindow(sectioned, {320, 2000}));
  auto a = fruit("plum"), b = fruit("Plum");
  sectioned->addRowItems({a, b});
  sectioned->deleteRowItem(b);
  // Removal in the sectioned list is by identity too: "plum" and "Plum" share a section and only b
  // goes.
  EXPECT_EQ(sectioned->rowItemsForSection(0), (std::vector<FruitPtr>{a}));
}

TEST_F(KVOTableTest, WhileSearchingRowsAreTheResultsAndChangesWaitForTheEndOfTheSearch) {
  auto list = std::make_shared<Flat>(true);
  windows.push_back(showInWindow(list, {320, 2000}));
  list->addRowItems({fruit("apple"), fruit("banana"), fruit("grape"), fruit("papaya")});
  auto bar = list->searchController()->searchBar();
  bar->simulateTyping("ap");
  auto operation = list->currentSearchOperation();
  dispatch::RunLoop::main().runUntil([&] { return operation->isFinished(); }, 30);
  runTurn();
  ASSERT_EQ(shown(*list), (Rows{{"apple", "grape", "papaya"}}));
  // Index paths now address the results, so row 1 is grape, not banana.
  EXPECT_EQ(list->rowItemAtIndexPath({0, 1})->name, "grape");

  // Adding and deleting items change nothing on screen while results show.
  ASSERT_NO_THROW(list->addRowItem(fruit("apricot")));
  ASSERT_NO_THROW(list->deleteRowItemAtIndex(0));
  EXPECT_EQ(shown(*list), (Rows{{"apple", "grape", "papaya"}}));
  // A row the user deletes among the results leaves the list and the results.
  ASSERT_NO_THROW(list->tableView()->simulateDeleteRowAtIndexPath({0, 2}));
  EXPECT_EQ(shown(*list), (Rows{{"apple", "grape"}}));

  bar->simulateCancelButtonClick();
  // Worked through: apricot was added, index 0 (apple) was deleted and papaya was removed from the
  // results, which leaves apricot, banana and grape.
  EXPECT_EQ(shown(*list), (Rows{{"apricot", "banana", "grape"}}));
  // On this flat list, asking for section index titles throws.
  EXPECT_THROW(list->setShowsSectionIndexTitles(true), base::Exception);
}

TEST_F(KVOTableTest, ItemsAreFiledIntoSectionsByTheirCollationTitle) {
  auto list = std::make_shared<Sectioned>();
  // Reading the key before it is set throws.
  EXPECT_THROW(list->keyForStringToGetIndexTitle(), base::Exception);
  list->setKeyForStringToGetIndexTitle("name");
  std::vector<std::string> removed;
  // The block runs for each removed item while the item is still in its section.
  list->setWillRemoveRowItemBlcok([&](const FruitPtr& item) {
    // Still in its section when the block hears of it.
    EXPECT_TRUE(list->indexPathForRowItem(item));
    removed.push_back(item->name);
  });
  windows.push_back(showInWindow(list, {320, 2000}));
  ASSERT_NO_THROW(list->addRowItems({fruit("Banana"), fruit("apple"), fruit("Cherry"), fruit("avocado"), fruit("blueberry")}));
  std::vector<std::string> titles;
  for (const auto& s : list->sections()) titles.push_back(s->title());
  // Only letters that have items get a section, titled by each name's collation title with case
  // ignored.
  EXPECT_EQ(titles, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(shown(*list), (Rows{{"apple", "avocado"}, {"Banana", "blueberry"}, {"Cherry"}}));
  EXPECT_EQ(list->tableView()->headerTitleForSection(2), "C");
  EXPECT_EQ(list->allRowItems().size(), 5u);

  ASSERT_NO_THROW(list->deleteRowItem(list->rowItemAtIndexPath({2, 0})));  // the last item of its section
  EXPECT_EQ(shown(*list), (Rows{{"apple", "avocado"}, {"Banana", "blueberry"}}));
  // Paths refer to the sections before the call, (1,1) blueberry, (0,0) apple and (1,0) Banana,
  // and the block hears them in index-path order: apple, Banana, blueberry.
  ASSERT_NO_THROW(list->deleteRowItemsAtIndexPaths({{1, 1}, {0, 0}, {1, 0}}));
  EXPECT_EQ(shown(*list), (Rows{{"avocado"}}));
  EXPECT_EQ(removed, (std::vector<std::string>{"Cherry", "apple", "Banana", "blueberry"}));
  EXPECT_EQ(list->allRowItems().size(), 1u);

  // reset empties the items, and with them every section of the table.
  list->reset();
  EXPECT_EQ(list->tableView()->numberOfSections(), 0u);
}

TEST_F(KVOTableTest, TheFileDeleterFreesThePathAtOnceAndRemovesTheItemBesideDocumentsLater) {
  // TempHome gives the test its own documents folder, so the deletes stay within it.
  testing_support::TempHome home;
  auto folder = home.documents() / "Old Book";
  std::filesystem::create_directories(folder / "pages");
  std::ofstream(folder / "pages" / "1.html") << "page";
  std::ofstream(home.documents() / "a.chm") << "book";
  auto app = ui::Application::sharedApplication();
  std::size_t tasks = app->backgroundTaskCount();

  auto& deleter = WPJAsyncFileDeleter::sharedDeleter();
  // Each path is free as soon as its call returns, while the rest of the work continues as a
  // background task, two in all.
  EXPECT_TRUE(deleter.deleteFileAtPath(folder));
  EXPECT_TRUE(deleter.deleteFileAtURL(base::URL::fileURLWithPath((home.documents() / "a.chm").string())));
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_FALSE(std::filesystem::exists(home.documents() / "a.chm"));
  // A path with nothing at it gives false and starts no task, since the count rises by exactly
  // two.
  EXPECT_FALSE(deleter.deleteFileAtPath(home.documents() / "missing.chm"));
  EXPECT_EQ(app->backgroundTaskCount(), tasks + 2);

  // Spins the main run loop until both tasks end, with 30 passed as the limit.
  dispatch::RunLoop::main().runUntil([&] { return app->backgroundTaskCount() == tasks; }, 30);
  EXPECT_EQ(app->backgroundTaskCount(), tasks);
  // The temporary folder, beside Documents under the same parent, is empty once the work is done.
  EXPECT_TRUE(std::filesystem::is_empty(base::AppPaths::temporary()));
  EXPECT_EQ(base::AppPaths::temporary().parent_path(), home.documents().parent_path());
}

}  // namespace
