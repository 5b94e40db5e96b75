/*
 * Drives a WPJCoreDataTableViewController subclass over a store holding documents in two
 * collections. After each save it checks that the rows shown match the fetched results
 * controller's sections. Files builds its fetched results controller on first use: it is filtered
 * to the Fiction collection, sorted by section name then file name, and sectioned by sectionName.
 * The fixture saves four files and shows the list in a tall window so every row is visible. After
 * each save, one run-loop turn lets the table apply the changes. The second test searches and then
 * changes records beneath the results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dispatch/run_loop.h"
#include "platform/store/context.h"
#include "toolkit/table/wpj_core_data_table_view_controller.h"
#include "tests/platform/store/store_test_support.h"
#include "tests/support/ui_test.h"

namespace {

using store::ManagedObjectPtr;
using store_testing::makeFile;

// The documents of the collection "Fiction", in sections by their section name, searchable by file name.
struct Files : WPJCoreDataTableViewController {
  explicit Files(std::shared_ptr<store::Context> context)
      : WPJCoreDataTableViewController(ui::TableViewStyle::Plain, true), context(std::move(context)) {
    // Search matches both the file name and the name of the linked collection.
    setKeyPathsToSearch({"filename", "collection.name"});
  }
  std::shared_ptr<store::Context> context;

  std::shared_ptr<store::FetchedResultsController> fetchedResultsController() override {
    // The base getter gives null until a controller is set, so the first call builds, fetches and
    // stores one, and later calls reuse it.
    if (!WPJCoreDataTableViewController::fetchedResultsController()) {
      auto request = store::FetchRequest::fetchRequestWithEntityName("CHMFile");
      request.predicate = store::Predicate::predicateWithFormat("collection.name = %@", {"Fiction"});
      // The section key is also the first sort key, so rows come grouped by section before being
      // ordered by file name.
      request.sortDescriptors = {store::SortDescriptor::localizedStandard("sectionName"),
                                 store::SortDescriptor::localizedStandard("filename")};
      auto frc = store::FetchedResultsController::initWithFetchRequest(request, context, "sectionName");
      frc->setDelegate(std::static_pointer_cast<store::FetchedResultsControllerDelegate>(sharedAs<Files>()));
      frc->performFetch();
      setFetchedResultsController(frc);
    }
    return WPJCoreDataTableViewController::fetchedResultsController();
  }
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const base::IndexPath& path) override {
    auto cell = reusableCellForIndexPath(path);
    auto file = rowItemAtIndexPath(path);
    // A row whose record is gone shows "(gone)" instead of a name.
    cell->textLabel()->setText(file ? file->stringForKey("filename").value_or("") : "(gone)");
    return cell;
  }
};

class CoreDataTableTest : public testing_support::UITest, public store_testing::StoreFixture {
 protected:
  void SetUp() override {
    UITest::SetUp();
    fiction = context->insertNewObjectForEntityForName("WPJFMCollection");
    fiction->setValueForKey("name", "Fiction");
    poetry = context->insertNewObjectForEntityForName("WPJFMCollection");
    poetry->setValueForKey("name", "Poetry");
    for (const char* name : {"apple.chm", "avocado.chm", "banana.chm", "cherry.chm"}) add(name);
    ASSERT_TRUE(context->save());
    list = std::make_shared<Files>(context);
    // The 2000-high window leaves room for every row, so indexPathsForVisibleRows covers all rows
    // that shown() reads.
    window = showInWindow(list, {320, 2000});
  }
  ManagedObjectPtr add(const std::string& filename) {
    auto file = makeFile(*context, filename, filename);
    // The section name is the upper-cased first letter, so apple.chm and avocado.chm share "A".
    file->setValueForKey("sectionName", std::string(1, char(std::toupper(filename[0]))));
    file->setObjectForKey("collection", fiction);
    return file;
  }
  ManagedObjectPtr file(const std::string& filename) {
    for (const auto& f : list->fetchedResultsController()->fetchedObjects())
      if (f->stringForKey("filename") == filename) return f;
    return nullptr;
  }
  void save() {
    ASSERT_NO_THROW(context->save());  // a batch the table refuses raises here
    // One run-loop turn lets the table take in what the save reported before the test reads it.
    runTurn();
  }
  // The table's rows, section by section, as it shows them.
  std::vector<std::vector<std::string>> shown() {
    auto table = list->tableView();
    std::vector<std::vector<std::string>> sections(table->numberOfSections());
    // Each visible row is bucketed by its section index.
    for (const auto& path : table->indexPathsForVisibleRows())
      sections[path.section()].push_back(table->cellForRowAtIndexPath(path)->textLabel()->text());
    return sections;
  }
  std::vector<std::vector<std::string>> fetched() {
    std::vector<std::vector<std::string>> sections;
    for (const auto& s : list->fetchedResultsController()->sections())
      sections.push_back(store_testing::stringsOf(s.objects, "filename"));
    return sections;
  }

  ManagedObjectPtr fiction, poetry;
  std::shared_ptr<Files> list;
  std::shared_ptr<ui::Window> window;
};

TEST_F(CoreDataTableTest, TheTableFollowsEveryKindOfChangeWithBatchesItAccepts) {
  using Rows = std::vector<std::vector<std::string>>;
  // Four files give three sections, A, B and C, in file-name order within each.
  EXPECT_EQ(shown(), (Rows{{"apple.chm", "avocado.chm"}, {"banana.chm"}, {"cherry.chm"}}));
  auto banana = file("banana.chm");

  add("apricot.chm");  // a row into a section
  add("date.chm");     // a new last section
  save();
  EXPECT_EQ(shown(), fetched());
  EXPECT_EQ(shown(), (Rows{{"apple.chm", "apricot.chm", "avocado.chm"}, {"banana.chm"}, {"cherry.chm"}, {"date.chm"}}));

  context->deleteObject(banana);  // the only row of a section
  save();
  EXPECT_EQ(shown(), (Rows{{"apple.chm", "apricot.chm", "avocado.chm"}, {"cherry.chm"}, {"date.chm"}}));

  auto avocado = file("avocado.chm");  // a move across sections, into a new one
  avocado->setValueForKey("filename", "zucchini.chm");
  avocado->setValueForKey("sectionName", "Z");
  file("apple.chm")->setValueForKey("title", "An Apple");  // an update in place
  save();
  EXPECT_EQ(shown(), (Rows{{"apple.chm", "apricot.chm"}, {"cherry.chm"}, {"date.chm"}, {"zucchini.chm"}}));

  file("cherry.chm")->setObjectForKey("collection", poetry);  // leaves the predicate
  file("date.chm")->setValueForKey("sectionName", "C");        // and another takes its section
  save();
  EXPECT_EQ(shown(), fetched());
  EXPECT_EQ(shown(), (Rows{{"apple.chm", "apricot.chm"}, {"date.chm"}, {"zucchini.chm"}}));
  // Once cherry leaves, date's section "C" is the second one.
  EXPECT_EQ(list->sectionIndexTitleForSection(1), "C");
}

TEST_F(CoreDataTableTest, WhileSearchResultsShowTheTableStaysAndADeletedRecordReadsAsNone) {
  auto bar = list->searchController()->searchBar();
  bar->simulateTyping("an");
  auto operation = list->currentSearchOperation();
  // The search runs as an operation; the main loop spins until it finishes, with 30 passed as the
  // limit.
  dispatch::RunLoop::main().runUntil([&] { return operation->isFinished(); }, 30);
  runTurn();
  using Rows = std::vector<std::vector<std::string>>;
  ASSERT_EQ(shown(), (Rows{{"banana.chm"}}));

  context->deleteObject(file("banana.chm"));
  add("mango.chm");
  save();
  auto table = list->tableView();
  // While results show, the table keeps its row for the deleted banana. The item for that row
  // reads as nullptr, mango does not appear, and a tap on the row selects nothing.
  EXPECT_EQ(table->numberOfRowsInSection(0), 1u);
  EXPECT_EQ(list->rowItemAtIndexPath({0, 0}), nullptr);
  table->simulateTapRowAtIndexPath({0, 0});
  EXPECT_TRUE(table->indexPathsForSelectedRows().empty());

  bar->simulateCancelButtonClick();
  // Ending the search shows the full list again, without banana and with mango in its own section.
  EXPECT_EQ(shown(), fetched());
  EXPECT_EQ(shown(), (Rows{{"apple.chm", "avocado.chm"}, {"cherry.chm"}, {"mango.chm"}}));
}

}  // namespace
