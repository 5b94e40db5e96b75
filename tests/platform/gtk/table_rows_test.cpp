// The list a table's GtkListView shows: headers and rows flattened, batches applied in place.
#include "platform/gtk/table_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/change_notice.h"
#include "tests/support/ui_test.h"

namespace {

using base::IndexPath;
using Rows = std::vector<std::vector<std::string>>;

// Serves the table from a nested vector: each inner vector is a section and each string is a row.
// A section's header title is the first character of its first row, so {"a0", "a1", "a2"} gets
// header "a", and an empty section gets no title. The table reads counts and cells back from
// `rows`, so each test edits `rows` before it tells the table about the change.
struct Source : ui::TableViewDataSource {
  Rows rows;
  std::size_t numberOfSectionsInTableView(ui::TableView&) override { return rows.size(); }
  std::size_t tableViewNumberOfRowsInSection(ui::TableView&, std::size_t s) override { return rows[s].size(); }
  // The "row" identifier is the cell class that SetUp registers before the data source is set.
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table, const IndexPath& p) override {
    auto cell = table.dequeueReusableCellWithIdentifierForIndexPath("row", p);
    cell->textLabel()->setText(rows[p.section()][p.row()]);
    return cell;
  }
  std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, std::size_t s) override {
    return rows[s].empty() ? std::nullopt : std::optional<std::string>(rows[s].front().substr(0, 1));
  }
};

// Changes are gathered for the presenter only while an observer listens.
struct Listener : ui::ChangeObserver {
  void modelDidChange(const std::vector<ui::Change>&) override {}
};

// Lays out a table of two sections and flattens it into the `rows` list model. It mirrors every
// items-changed signal of that list into `watched`, so the tests can check that the signals alone
// rebuild the list.
class TableRowsTest : public testing_support::UITest {
 protected:
  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
  std::shared_ptr<Source> source = std::make_shared<Source>();
  std::shared_ptr<ui::TableView> table = ui::TableView::initWithFrame(ui::Rect::make(0, 0, 320, 440));
  // Created when the fixture is constructed and released in TearDown, after which the signal
  // handler can no longer fire.
  GListModel* rows = gtk::newTableRows();
  // What a watcher of the list sees: the items, edited only as the list's signals say.
  std::vector<gpointer> watched;

  void SetUp() override {
    UITest::SetUp();
    // Set before the table is touched, so every later edit is gathered for follow(). TearDown
    // clears it again.
    ui::ChangeNotice::shared().setObserver(listener);
    table->registerCellClass(ui::TableViewCell::factory<ui::TableViewCell>(), "row");
    source->rows = {{"a0", "a1", "a2"}, {"b0", "b1"}};
    table->setDataSource(source);
    table->layoutIfNeeded();
    // Replays each signal on `watched`: it erases `removed` entries at `at`, then inserts the
    // `added` items read from the model at their new indexes. For example, (at=2, removed=1,
    // added=0) drops watched[2]. The handler is connected before the first follow(), so the
    // initial fill reaches `watched` too.
    g_signal_connect(rows, "items-changed",
                     G_CALLBACK(+[](GListModel* model, guint at, guint removed, guint added, gpointer data) {
                       auto& items = *static_cast<std::vector<gpointer>*>(data);
                       items.erase(items.begin() + at, items.begin() + at + removed);
                       for (guint i = 0; i < added; ++i) {
                         // g_list_model_get_item returns a new reference. Dropping it right after
                         // the insert keeps only the pointer, which is used for identity while the
                         // list holds its own reference.
                         gpointer item = g_list_model_get_item(model, at + i);
                         items.insert(items.begin() + at + i, item);
                         g_object_unref(item);
                       }
                     }),
                     &watched);
    // Fills the empty list from the table as it was laid out.
    follow();
  }
  void TearDown() override {
    g_object_unref(rows);
    ui::ChangeNotice::shared().setObserver({});
    UITest::TearDown();
  }
  // Applies the changes the table has pending, which takeRowsChanges hands over, so each change is
  // followed only once.
  void follow() { gtk::followTable(rows, *table, table->takeRowsChanges()); }

  // The list as names ("A" for a header, "a1" for a row) and the item that shows each.
  std::map<std::string, gpointer> itemsByName() {
    // Keys by name, so each name must be unique within the list. All the names in these tests are.
    std::map<std::string, gpointer> items;
    for (guint i = 0; i < g_list_model_get_n_items(rows); ++i) items[nameAt(i)] = itemAt(i);
    return items;
  }
  gpointer itemAt(guint i) {
    gpointer item = g_list_model_get_item(rows, i);
    g_object_unref(item);  // the list keeps its own
    return item;
  }
  std::string nameAt(guint i) {
    const gtk::RowEntry& e = gtk::rowEntryOf(itemAt(i));
    // A row entry holds indexes into the source, so names are read from the source as it stands
    // after a change.
    if (e.kind == gtk::RowKind::Row) return source->rows[e.section][e.row];
    // Any entry that is not a row is named by its section's header title. A Header gets no prefix
    // and any other kind gets "/".
    return std::string(e.kind == gtk::RowKind::Header ? "" : "/") + *table->headerTitleForSection(e.section);
  }
  std::vector<std::string> names() {
    std::vector<std::string> all;
    for (guint i = 0; i < g_list_model_get_n_items(rows); ++i) all.push_back(nameAt(i));
    return all;
  }
};

// Each section gives its header followed by its rows: 2 headers plus 3 + 2 rows make 7 entries,
// and the signals delivered all 7.
TEST_F(TableRowsTest, HeadersAndRowsAreFlattenedInOrder) {
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "a0", "a1", "a2", "b", "b0", "b1"}));
  EXPECT_EQ(watched.size(), 7u);
}

// The cases run in sequence on one table, and each starts from the state the case before it left.
// Survivors are matched by name, so a row or header that stays must keep the very same item.
TEST_F(TableRowsTest, BatchesKeepTheItemsOfRowsThatStay) {
  struct Case {
    std::string what;
    std::function<void()> change;
    std::vector<std::string> after;
  };
  std::vector<Case> cases{
      {"a row deleted",
       [&] {
         source->rows[0].erase(source->rows[0].begin() + 1);
         // The source changes first, because the table asks it for counts while taking the change.
         table->deleteRowsAtIndexPaths({{0, 1}}, ui::TableViewRowAnimation::Automatic);
       },
       {"a", "a0", "a2", "b", "b0", "b1"}},
      {"rows inserted in two sections in one batch",
       [&] {
         table->beginUpdates();
         source->rows[1].insert(source->rows[1].begin(), "bx");
         source->rows[0].push_back("ay");
         // Indexes refer to the state after the batch. Section 0 is {a0, a2}, so "ay" goes to (0,
         // 2), and "bx" goes to (1, 0), ahead of b0.
         table->insertRowsAtIndexPaths({{1, 0}, {0, 2}}, ui::TableViewRowAnimation::Automatic);
         table->endUpdates();
       },
       {"a", "a0", "a2", "ay", "b", "bx", "b0", "b1"}},
      {"a row moved to the other section",
       [&] {
         std::string moved = source->rows[0][0];
         source->rows[0].erase(source->rows[0].begin());
         source->rows[1].push_back(moved);
         // Section 1 is {bx, b0, b1} at this point, so the moved a0 lands at row 3, which is the
         // end.
         table->moveRowAtIndexPathToIndexPath({0, 0}, {1, 3});
       },
       {"a", "a2", "ay", "b", "bx", "b0", "b1", "a0"}},
      {"a section deleted, with its header",
       [&] {
         source->rows.erase(source->rows.begin());
         // Removes header "a" along with its rows a2 and ay. Header "b" stays and is now section
         // 0.
         table->deleteSections({0}, ui::TableViewRowAnimation::Automatic);
       },
       {"b", "bx", "b0", "b1", "a0"}},
      {"a reload keeps the rows that keep their places", [&] { table->reloadData(); }, {"b", "bx", "b0", "b1", "a0"}},
      // GTK would otherwise move its scroll anchor when it loses the row it anchors on.
      {"a reloaded row keeps its place and its item",
       [&] { table->reloadRowsAtIndexPaths({{0, 1}}, ui::TableViewRowAnimation::Automatic); },
       {"b", "bx", "b0", "b1", "a0"}},
      {"a reloaded section keeps the rows that keep their places",
       [&] {
         // Section 0 is {bx, b0, b1, a0} at this point. Dropping a0 and reloading leaves three
         // rows that keep their items.
         source->rows[0].pop_back();
         table->reloadSections({0}, ui::TableViewRowAnimation::Automatic);
       },
       {"b", "bx", "b0", "b1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto before = itemsByName();
    c.change();
    follow();
    ASSERT_EQ(names(), c.after);
    for (guint i = 0; i < g_list_model_get_n_items(rows); ++i) {
      // Only names that existed before are checked. A name first seen after the change may have
      // any item.
      if (auto it = before.find(nameAt(i)); it != before.end()) EXPECT_EQ(itemAt(i), it->second) << nameAt(i);
    }
    // The list's signals told its watchers exactly this edit.
    std::vector<gpointer> items;
    for (guint i = 0; i < g_list_model_get_n_items(rows); ++i) items.push_back(itemAt(i));
    // Applying the signals in order to the old item list must give exactly the current item list.
    EXPECT_EQ(watched, items);
  }
}

// Both edits are taken together by a single follow(), which applies them in the order they were
// made: the deletion first, then the insertion at the same index.
TEST_F(TableRowsTest, ChangesTakenTogetherAreFollowedInTheirOrder) {
  auto before = itemsByName();
  source->rows[0].erase(source->rows[0].begin());
  table->deleteRowsAtIndexPaths({{0, 0}}, ui::TableViewRowAnimation::None);
  source->rows[0].insert(source->rows[0].begin(), "a9");
  table->insertRowsAtIndexPaths({{0, 0}}, ui::TableViewRowAnimation::None);
  follow();
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "a9", "a1", "a2", "b", "b0", "b1"}));
  // Index 1 held a0 and now holds a9, and it must be a fresh item even though the position is the
  // same.
  EXPECT_NE(itemAt(1), before["a0"]);  // a new row in the old one's place is a new item
  EXPECT_EQ(itemAt(2), before["a1"]);
}

}  // namespace
