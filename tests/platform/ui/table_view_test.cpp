/*
 * Tests a table view against a data source and delegate that write down every question and event:
 * batch updates checked against the data's counts, cell creation and reuse while scrolling,
 * selection by taps and touches, deleting and reordering, scrolling to rows and index titles, row
 * heights, change notices to a presenter and cell label layout. List keeps rows of strings per
 * section, serves cells of one class registered under 'row', counts cells made and reused, and can
 * be set to allow moves, give header titles, fix a section or refuse a selection. The fixture's
 * show stores the rows, installs the List and lays the table out. Tests that change data
 * afterwards change List's rows first and then tell the table.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/notification_center.h"
#include "platform/ui/change_notice.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "tests/support/ui_test.h"

namespace base {
// Lets gtest print index paths in failure messages, e.g. (0.3); defined in base so
// argument-dependent lookup finds it for IndexPath.
inline void PrintTo(const IndexPath& p, std::ostream* os) {
  *os << "(";
  for (std::size_t i = 0; i < p.length(); ++i) *os << (i ? "." : "") << p.indexAtPosition(i);
  *os << ")";
}
}  // namespace base

namespace {

using base::IndexPath;
using Rows = std::vector<std::vector<std::string>>;

// Section and row joined by a dot: section 0 row 3 gives '0.3'.
std::string where(const IndexPath& p) { return std::to_string(p.section()) + "." + std::to_string(p.row()); }

// Rows of text, shown in cells of one registered class; every question and event is written down.
struct List : ui::TableViewDataSource, ui::TableViewDelegate {
  Rows rows;
  std::vector<std::string> events;
  // Each path a cell was asked for, in order, so tests see which rows were loaded.
  std::vector<IndexPath> cellsAskedFor;
  // cellsMade counts factory calls; cellsReused counts prepareForReuse calls, i.e. dequeues that
  // handed back an existing cell.
  int cellsMade = 0, cellsReused = 0;
  bool movable = false, titled = false;
  std::optional<std::size_t> fixedSection;  // its rows cannot be edited
  // willSelect refuses this row by returning nothing.
  std::optional<IndexPath> refuseSelection;
  // Runs after the commit is logged, so each test decides whether and how data and table change.
  std::function<void(ui::TableView&, const IndexPath&)> onDelete;

  struct Cell : ui::TableViewCell {
    // list is a raw pointer back to the List; the registered factory keeps that List alive by
    // holding self.
    Cell(ui::TableViewCellStyle style, std::string id, List* list) : TableViewCell(style, std::move(id)), list(list) {}
    void prepareForReuse() override { ++list->cellsReused; }
    List* list;
  };

  void install(ui::TableView& table, const std::shared_ptr<List>& self) {
    // The factory captures self by shared pointer, counts each cell it makes and always builds
    // Default-style cells.
    table.registerCellClass([self](const std::string& id) {
      ++self->cellsMade;
      return std::make_shared<Cell>(ui::TableViewCellStyle::Default, id, self.get());
    }, "row");
    table.setDataSource(self);
    table.setDelegate(self);
  }

  std::size_t numberOfSectionsInTableView(ui::TableView&) override { return rows.size(); }
  // rows[s] is not bounds-checked; the table is expected to ask only for sections below
  // numberOfSections.
  std::size_t tableViewNumberOfRowsInSection(ui::TableView&, std::size_t s) override { return rows[s].size(); }
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table, const IndexPath& p) override {
    cellsAskedFor.push_back(p);
    // Dequeued by identifier and path, then given the current text, so a reused cell shows its new
    // row.
    auto cell = table.dequeueReusableCellWithIdentifierForIndexPath("row", p);
    cell->textLabel()->setText(rows[p.section()][p.row()]);
    return cell;
  }
  std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, std::size_t s) override {
    // With titled off, sections have no header titles.
    if (!titled) return std::nullopt;
    return "Section " + std::to_string(s);
  }
  // != with an empty optional is true, so every row is editable when no fixed section is set.
  bool tableViewCanEditRowAtIndexPath(ui::TableView&, const IndexPath& p) override { return p.section() != fixedSection; }
  bool tableViewCanMoveRowAtIndexPath(ui::TableView&, const IndexPath& p) override {
    return movable && p.section() != fixedSection;
  }
  void tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView& table, ui::TableViewCellEditingStyle,
                                                    const IndexPath& p) override {
    events.push_back("commit delete " + where(p));
    if (onDelete) onDelete(table, p);
  }
  void tableViewMoveRowAtIndexPathToIndexPath(ui::TableView& table, const IndexPath& from, const IndexPath& to) override {
    // Logs the row count the table reports for the target section during the call, then moves the
    // string by erasing first and inserting at the target row; e.g. {A, C} with 0.0 to 0.1 becomes
    // {C} and then {C, A}.
    events.push_back("move " + where(from) + " -> " + where(to) + " (table has " +
                     std::to_string(table.numberOfRowsInSection(to.section())) + " rows there)");
    std::string moved = rows[from.section()][from.row()];
    rows[from.section()].erase(rows[from.section()].begin() + long(from.row()));
    rows[to.section()].insert(rows[to.section()].begin() + long(to.row()), moved);
  }
  std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(ui::TableView&, const IndexPath& p) override {
    events.push_back("will select " + where(p));
    // Returning p selects the tapped row; nullopt refuses it.
    if (refuseSelection == p) return std::nullopt;
    return p;
  }
  void tableViewDidSelectRowAtIndexPath(ui::TableView&, const IndexPath& p) override { events.push_back("did select " + where(p)); }
  void tableViewDidDeselectRowAtIndexPath(ui::TableView&, const IndexPath& p) override {
    events.push_back("did deselect " + where(p));
  }
  // A proposal in another section is redirected to row 0 of the source section; e.g. from 0.1
  // towards 1.1 gives 0.0.
  IndexPath tableViewTargetIndexPathForMoveFromRowAtIndexPath(ui::TableView&, const IndexPath& from,
                                                              const IndexPath& proposed) override {
    // Rows stay in their own section.
    return proposed.section() == from.section() ? proposed : IndexPath{from.section(), 0};
  }
};

// Builds placeholder rows named by section and row; e.g. {2, 1} gives {{s0r0, s0r1}, {s1r0}}, and
// an empty vector gives no sections.
Rows rowsOfCounts(const std::vector<std::size_t>& counts) {
  Rows rows;
  for (std::size_t s = 0; s < counts.size(); ++s) {
    rows.emplace_back();
    for (std::size_t r = 0; r < counts[s]; ++r) rows.back().push_back("s" + std::to_string(s) + "r" + std::to_string(r));
  }
  return rows;
}

class TableViewTest : public testing_support::UITest {
 protected:
  std::shared_ptr<List> list = std::make_shared<List>();
  // 320 x 440: with 44-point rows, exactly 10 rows fill it.
  std::shared_ptr<ui::TableView> table = ui::TableView::initWithFrame(ui::Rect::make(0, 0, 320, 440));

  // Rows are set before install, and layoutIfNeeded loads the visible cells before the test goes
  // on.
  void show(Rows rows) {
    list->rows = std::move(rows);
    list->install(*table, list);
    table->layoutIfNeeded();
  }
  // Texts of the visible cells in the order visibleCells gives them.
  std::vector<std::string> visibleTexts() {
    std::vector<std::string> texts;
    for (const auto& cell : table->visibleCells()) texts.push_back(cell->textLabel()->text());
    return texts;
  }
};

// One batch: the data before and after it, the changes told to the table, and the reason it is
// refused with (none: accepted).
struct BatchCase {
  const char* name;
  std::vector<std::size_t> before, after;
  // Makes the update calls on the table after rows already hold the after data.
  std::function<void(ui::TableView&)> tell;
  const char* refusal;
};

TEST_F(TableViewTest, BatchesAreCheckedAgainstTheDataSourceAsThePlatformChecksThem) {
  using A = ui::TableViewRowAnimation;
  // Each case gives section counts before and after; e.g. 'row told but not added' expects 3 + 1 =
  // 4 rows while the data still has 3, so it is refused. When the number of sections itself goes
  // from 0 to 1 or 1 to 0, only a section insert or delete passes.
  std::vector<BatchCase> cases = {
      {"row added", {3}, {4}, [](ui::TableView& t) { t.insertRowsAtIndexPaths({{0, 3}}, A::Automatic); }, nullptr},
      {"row told but not added", {3}, {3}, [](ui::TableView& t) { t.insertRowsAtIndexPaths({{0, 1}}, A::Automatic); },
       "invalid number of rows in section 0. The number of rows contained in an existing section after the update (3) must "
       "be equal to the number of rows contained in that section before the update (3), plus or minus the number of rows "
       "inserted or deleted from that section (1 inserted, 0 deleted)"},
      {"two deleted, one inserted", {5}, {4},
       [](ui::TableView& t) {
         // Deletes and inserts in one batch count together: 5 - 2 + 1 = 4 matches the after data.
         t.beginUpdates();
         t.deleteRowsAtIndexPaths({{0, 1}, {0, 2}}, A::Fade);
         t.insertRowsAtIndexPaths({{0, 0}}, A::Fade);
         t.endUpdates();
       },
       nullptr},
      {"rows changed with no batch told", {5}, {4}, [](ui::TableView& t) { t.reloadRowsAtIndexPaths({{0, 0}}, A::None); },
       "invalid number of rows in section 0"},
      {"row moved across sections", {2, 2}, {1, 3}, [](ui::TableView& t) { t.moveRowAtIndexPathToIndexPath({0, 0}, {1, 2}); }, nullptr},
      {"row moved in the table only", {2, 2}, {2, 2}, [](ui::TableView& t) { t.moveRowAtIndexPathToIndexPath({0, 0}, {1, 0}); },
       "(0 moved in, 1 moved out)"},
      {"first row of an empty list told as a row", {}, {1}, [](ui::TableView& t) { t.insertRowsAtIndexPaths({{0, 0}}, A::Automatic); },
       "invalid number of sections. The number of sections contained in the table view after the update (1) must be equal "
       "to the number of sections contained in the table view before the update (0)"},
      {"first row of an empty list told as a section", {}, {1}, [](ui::TableView& t) { t.insertSections({0}, A::Automatic); }, nullptr},
      {"last row of a list told as a section", {1}, {}, [](ui::TableView& t) { t.deleteSections({0}, A::Automatic); }, nullptr},
      {"section deleted among others", {2, 3, 1}, {2, 1}, [](ui::TableView& t) { t.deleteSections({1}, A::Automatic); }, nullptr},
      {"row deleted past the end", {2}, {1}, [](ui::TableView& t) { t.deleteRowsAtIndexPaths({{0, 2}}, A::Automatic); },
       "attempt to delete row 2 from section 0 which only contains 2 rows before the update"},
      {"row inserted past the end", {2}, {3}, [](ui::TableView& t) { t.insertRowsAtIndexPaths({{0, 5}}, A::Automatic); },
       "attempt to insert row 5 into section 0, but there are only 3 rows in section 0 after the update"},
      {"row deleted and reloaded", {2}, {1},
       [](ui::TableView& t) {
         // Groups both calls into one batch; deleting and reloading 0.1 together is refused
         // although the counts, 2 - 1 = 1, agree.
         t.performBatchUpdates([&] {
           t.deleteRowsAtIndexPaths({{0, 1}}, A::Automatic);
           t.reloadRowsAtIndexPaths({{0, 1}}, A::Automatic);
         });
       },
       "attempt to delete and reload the same index path ({length = 2, path = 0 - 1})"},
      {"sections swapped", {1, 2}, {2, 1}, [](ui::TableView& t) { t.moveSection(0, 1); }, nullptr},
  };
  // A fresh List and table for each case, so no case sees an earlier one's cells or counts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list = std::make_shared<List>();
    table = ui::TableView::initWithFrame(ui::Rect::make(0, 0, 320, 440));
    // The table loads the before data; rows are then switched to after behind its back, so tell is
    // the table's only report of the change.
    show(rowsOfCounts(c.before));
    list->rows = rowsOfCounts(c.after);
    // A null refusal means the batch must go through without throwing.
    if (!c.refusal) {
      EXPECT_NO_THROW(c.tell(*table));
    } else {
      try {
        c.tell(*table);
        // Reached only when tell did not throw.
        ADD_FAILURE() << "accepted";
      } catch (const base::Exception& e) {
        // Only a substring of the reason is checked, so a case can quote just the telling part.
        EXPECT_EQ(e.name(), "NSInternalInconsistencyException");
        EXPECT_NE(e.reason().find(c.refusal), std::string::npos) << e.reason();
      }
    }
    // Either way the table ends in step with its data source.
    ASSERT_EQ(table->numberOfSections(), c.after.size());
    // Compared section by section against the after counts.
    for (std::size_t s = 0; s < c.after.size(); ++s) EXPECT_EQ(table->numberOfRowsInSection(s), c.after[s]);
  }
}

TEST_F(TableViewTest, OnlyRowsOnScreenGetCellsAndCellsThatLeaveAreReused) {
  show(rowsOfCounts({1000}));
  // 1000 rows of 44 points make 44000 points of content.
  EXPECT_EQ(table->contentSize().height, 44000);
  // The 440-point frame holds exactly 10 rows, so only 10 cells are asked for and made.
  EXPECT_EQ(list->cellsAskedFor.size(), 10u);
  EXPECT_EQ(list->cellsMade, 10);
  EXPECT_EQ(visibleTexts().front(), "s0r0");

  // Offset 4422 starts halfway into row 100 (4400 to 4444); 440 points further, 4862, is halfway
  // into row 110 (4840 to 4884), so 11 rows show.
  table->setContentOffset({0, 4400 + 22});
  auto paths = table->indexPathsForVisibleRows();
  ASSERT_EQ(paths.size(), 11u);  // half of row 100 to half of row 110
  EXPECT_EQ(paths.front(), (IndexPath{0, 100}));
  EXPECT_EQ(visibleTexts().back(), "s0r110");
  // One new cell: the 10 that left the screen are reused, and the eleventh visible row needs one
  // more.
  EXPECT_EQ(list->cellsMade, 11);
  EXPECT_EQ(list->cellsReused, 10);
  // Row 0 is off screen, so it has no cell.
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 100}), ui::Rect::make(0, 4400, 320, 44));
  // y 4430 lies within row 100's 4400 to 4444.
  EXPECT_EQ(table->indexPathForRowAtPoint({10, 4430}), (IndexPath{0, 100}));
}

TEST_F(TableViewTest, RowsThatSurviveABatchKeepTheirCellsAndSelection) {
  show({{"A", "B", "C", "D", "E"}});
  table->selectRowAtIndexPath(IndexPath{0, 2}, false);
  auto cellOfC = table->cellForRowAtIndexPath({0, 2});
  ASSERT_TRUE(cellOfC->isSelected());
  list->cellsAskedFor.clear();

  // Data first, then the table: rows after the insert shift down, so C's selection and its cell
  // move from 0.2 to 0.3.
  list->rows[0].insert(list->rows[0].begin(), "new");
  table->insertRowsAtIndexPaths({{0, 0}}, ui::TableViewRowAnimation::Automatic);
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 3}));
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 3}), cellOfC);
  EXPECT_EQ(list->cellsAskedFor, (std::vector<IndexPath>{{0, 0}}));  // only the new row
  EXPECT_EQ(visibleTexts(), (std::vector<std::string>{"new", "A", "B", "C", "D", "E"}));

  list->rows[0][1] = "A2";
  // Reload asks for row 0.1 again and picks up the new text.
  table->reloadRowsAtIndexPaths({{0, 1}}, ui::TableViewRowAnimation::Fade);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->textLabel()->text(), "A2");

  // Deleting C, the selected row, leaves nothing selected.
  list->rows[0].erase(list->rows[0].begin() + 3);
  table->deleteRowsAtIndexPaths({{0, 3}}, ui::TableViewRowAnimation::Automatic);
  EXPECT_FALSE(table->indexPathForSelectedRow());
  EXPECT_EQ(visibleTexts(), (std::vector<std::string>{"new", "A2", "B", "D", "E"}));
}

TEST_F(TableViewTest, TapsSelectOneRowOrToggleSeveralWhileEditingAndPostTheNotification) {
  show({{"A", "B", "C"}});
  int notices = 0;
  // Observes only this table's notifications; the token removes the observer at the end.
  auto token = base::NotificationCenter::defaultCenter().addObserver(
      ui::TableView::kSelectionDidChangeNotification, table.get(), [&](const base::Notification&) { ++notices; });

  // The second tap asks willSelect, deselects 0.0 and then selects 0.1, keeping one selected row;
  // each change posts one notification, two in all.
  table->simulateTapRowAtIndexPath({0, 0});
  table->simulateTapRowAtIndexPath({0, 1});
  EXPECT_EQ(list->events, (std::vector<std::string>{"will select 0.0", "did select 0.0", "will select 0.1", "did deselect 0.0",
                                                     "did select 0.1"}));
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 1}}));
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0})->isSelected());
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->isSelected());
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isHighlighted());
  EXPECT_EQ(notices, 2);

  list->refuseSelection = IndexPath{0, 2};
  // 'will select 0.2' is logged, but the refusal leaves the selection and the notification count
  // as they were.
  table->simulateTapRowAtIndexPath({0, 2});
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 1}}));
  EXPECT_EQ(notices, 2);

  // Editing clears the selection; without selection during editing taps do nothing.
  table->setEditing(true, false);
  EXPECT_TRUE(table->indexPathsForSelectedRows().empty());
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 0})->isEditing());
  table->simulateTapRowAtIndexPath({0, 0});
  EXPECT_TRUE(table->indexPathsForSelectedRows().empty());

  // Multiple selection while editing makes taps toggle: 0.0 and 0.1 on, then 0.0 off.
  table->setAllowsMultipleSelectionDuringEditing(true);
  table->simulateTapRowAtIndexPath({0, 0});
  table->simulateTapRowAtIndexPath({0, 1});
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 0}, {0, 1}}));
  table->simulateTapRowAtIndexPath({0, 0});
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 1}}));
  // 2 + 3 toggles = 5: entering editing cleared the selection without posting.
  EXPECT_EQ(notices, 5);
  // Removed here because the observer captures the local counter by reference.
  base::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(TableViewTest, ATouchThatEndsOnTheRowItStartedOnTapsIt) {
  show({{"A", "B", "C"}});
  // The table sits in a real window, so touches are hit-tested from the window down.
  auto window = ui::Window::initWithFrame(ui::Rect::make(0, 0, 320, 440));
  window->addSubview(table);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  // Down on the cell's label: the touch reaches the table through the cell.
  window->simulateTouchDown({100, 44 + 20});
  // Up within row 1 (44 to 88) after starting there: a tap that selects 0.1.
  window->simulateTouchUp({110, 44 + 22});
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 1}}));
  // A touch that leaves its row selects nothing.
  window->simulateTouchDown({100, 20});
  window->simulateTouchMoved({100, 88 + 20});
  window->simulateTouchUp({100, 88 + 20});
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 1}}));
}

TEST_F(TableViewTest, DeletingAndReorderingGoThroughTheDataSource) {
  show({{"A", "B", "C"}, {"X"}});
  // The handler changes the data before telling the table, so the batch sees 3 - 1 = 2 rows.
  list->onDelete = [&](ui::TableView& t, const IndexPath& p) {
    list->rows[p.section()].erase(list->rows[p.section()].begin() + long(p.row()));
    t.deleteRowsAtIndexPaths({p}, ui::TableViewRowAnimation::Automatic);
  };
  EXPECT_TRUE(table->simulateDeleteRowAtIndexPath({0, 1}));
  EXPECT_EQ(table->numberOfRowsInSection(0), 2u);

  // Rows move only while editing and only when the data source lets them.
  EXPECT_FALSE(table->simulateMoveRowAtIndexPath({0, 0}, {0, 1}));
  table->setEditing(true, false);
  // Editing alone is not enough while movable is false.
  EXPECT_FALSE(table->simulateMoveRowAtIndexPath({0, 0}, {0, 1}));
  list->movable = true;
  // reloadData makes the table ask again, and the cells now show reorder controls.
  table->reloadData();
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 0})->showsReorderControl());
  // A moves from 0.0 to 0.1: {A, C} becomes {C, A}.
  EXPECT_TRUE(table->simulateMoveRowAtIndexPath({0, 0}, {0, 1}));
  // The delegate keeps the row in its section.
  EXPECT_TRUE(table->simulateMoveRowAtIndexPath({0, 1}, {1, 1}));
  // The second move was proposed at 1.1 and redirected to 0.0, bringing A back: {C, A} becomes {A,
  // C}, with 2 rows in section 0 both times.
  EXPECT_EQ(list->events, (std::vector<std::string>{"commit delete 0.1", "move 0.0 -> 0.1 (table has 2 rows there)",
                                                     "move 0.1 -> 0.0 (table has 2 rows there)"}));
  EXPECT_EQ(list->rows, (Rows{{"A", "C"}, {"X"}}));
  EXPECT_EQ(visibleTexts(), (std::vector<std::string>{"A", "C", "X"}));
}

TEST_F(TableViewTest, WhileEditingRowsShowTheControlsTheDataSourceAllowsAndADragOnAReorderControlMovesItsRow) {
  list->movable = true;
  // Section 1 can be neither edited nor moved.
  list->fixedSection = 1;
  show({{"A", "B", "C"}, {"X"}});
  auto window = ui::Window::initWithFrame(ui::Rect::make(0, 0, 320, 440));
  window->addSubview(table);
  window->makeKeyAndVisible();
  // Editing starts before layout, so the laid-out cells already show their controls.
  table->setEditing(true, false);
  window->layoutIfNeeded();
  // Editable rows make room for their delete control; a row that cannot be edited shows none and
  // stays in place.
  auto a = table->cellForRowAtIndexPath({0, 0}), x = table->cellForRowAtIndexPath({1, 0});
  EXPECT_EQ(a->editingStyle(), ui::TableViewCellEditingStyle::Delete);
  // Editable rows shift their content right by the control's width; the fixed row stays at x 0.
  EXPECT_EQ(a->contentView()->frame().minX(), ui::TableViewCell::kEditingControlWidth);
  EXPECT_EQ(x->editingStyle(), ui::TableViewCellEditingStyle::None);
  EXPECT_EQ(x->contentView()->frame().minX(), 0);
  // The List gives no title of its own, so the confirmation reads 'Delete'.
  EXPECT_EQ(table->titleForDeleteConfirmationButtonForRowAtIndexPath({0, 0}), "Delete");

  auto drag = [&](ui::Point from, ui::Point to) {
    // A drag is a down, a move to the midpoint, a move to the end and an up there.
    window->simulateTouchDown(from);
    window->simulateTouchMoved({(from.x + to.x) / 2, (from.y + to.y) / 2});
    window->simulateTouchMoved(to);
    window->simulateTouchUp(to);
  };
  // x at the middle of the reorder control at the right edge of the 320-point cell.
  const double handle = 320 - ui::TableViewCell::kReorderControlWidth / 2;
  // From A's reorder control onto C: A lands in C's place, and nothing is selected on the way.
  drag({handle, 22}, {handle, 88 + 22});
  // Dragged from the row's text, it is no drag.
  drag({100, 22}, {100, 88 + 22});
  // Below every row: the last row's place, which the delegate turns back into the section's first.
  drag({handle, 88 + 22}, {handle, 400});
  // A went to the end of section 0, giving {B, C, A}, and the third drag brought it back to 0.0;
  // the drag on the text moved nothing.
  EXPECT_EQ(list->events, (std::vector<std::string>{"move 0.0 -> 0.2 (table has 3 rows there)",
                                                     "move 0.2 -> 0.0 (table has 3 rows there)"}));
  EXPECT_EQ(list->rows, (Rows{{"A", "B", "C"}, {"X"}}));
  // No drag selected a row; the one on the text left its row before ending.
  EXPECT_TRUE(table->indexPathsForSelectedRows().empty());

  // Delete controls on the rows that can be deleted, and none while several rows can be selected
  // in editing (the rows show that they are selected instead).
  EXPECT_TRUE(table->showsDeleteControlForRowAtIndexPath({0, 0}));
  EXPECT_FALSE(table->showsDeleteControlForRowAtIndexPath({1, 0}));
  // Multiple selection in editing removes the delete control even from editable rows.
  table->setAllowsMultipleSelectionDuringEditing(true);
  EXPECT_FALSE(table->showsDeleteControlForRowAtIndexPath({0, 0}));
}

TEST_F(TableViewTest, ScrollingToARowOrASectionOfTheIndexStaysInsideTheContent) {
  // Adds three index titles; '?' maps to -1, a title that leads to no section.
  struct Indexed : List {
    std::optional<std::vector<std::string>> sectionIndexTitlesForTableView(ui::TableView&) override {
      return std::vector<std::string>{"A", "B", "?"};
    }
    long tableViewSectionForSectionIndexTitleAtIndex(ui::TableView&, const std::string& title, std::size_t index) override {
      // Other titles map to their position: 'B' at index 1 gives section 1.
      return title == "?" ? -1 : long(index);
    }
  };
  auto indexed = std::make_shared<Indexed>();
  indexed->titled = true;
  list = indexed;
  show(rowsOfCounts({20, 20}));
  // Plain sections with titles have 28-point headers: 28 + 20 × 44 per section.
  EXPECT_EQ(table->rectForHeaderInSection(1), ui::Rect::make(0, 908, 320, 28));
  EXPECT_EQ(table->headerTitleForSection(1), "Section 1");

  table->scrollToRowAtIndexPath({0, 10}, ui::TableViewScrollPosition::Middle, false);
  // Row 0.10 spans 468 to 512; centring its midpoint 490 in the 440-point view gives 490 - 220 =
  // 270.
  EXPECT_EQ(table->contentOffset().y, 28 + 440 + 22 - 220);
  table->scrollToRowAtIndexPath({1, 19}, ui::TableViewScrollPosition::Top, false);
  // Row 1.19's top is at 908 + 28 + 836 = 1772, but the content is 1816 high, so the offset stops
  // at 1816 - 440 = 1376.
  EXPECT_EQ(table->contentOffset().y, 1816 - 440);  // no further than the end
  table->scrollToRowAtIndexPath({0, 0}, ui::TableViewScrollPosition::None, false);
  // Position None scrolls only as far as needed: row 0.0, at 28 to 72, lies above the view, so its
  // top aligns at 28.
  EXPECT_EQ(table->contentOffset().y, 28);
  // Section 1 has rows 0 to 19, so row 20 throws.
  EXPECT_THROW(table->scrollToRowAtIndexPath({1, 20}, ui::TableViewScrollPosition::Top, false), base::Exception);

  // Title 'B' returns section 1 and scrolls to its header at 908.
  EXPECT_EQ(table->simulateTapSectionIndexTitleAtIndex(1), 1);
  EXPECT_EQ(table->contentOffset().y, 908);
  // '?' returns -1 and the table stays where it was.
  EXPECT_EQ(table->simulateTapSectionIndexTitleAtIndex(2), -1);
  EXPECT_EQ(table->contentOffset().y, 908);
}

TEST_F(TableViewTest, RowsSizedByTheirContentAreMeasuredWhenShownAndEstimatedElsewhere) {
  table->setRowHeight(ui::TableView::kAutomaticDimension);
  // Rows not yet measured count 50 points each in the content height.
  table->setEstimatedRowHeight(50);
  list->rows = rowsOfCounts({100});
  list->install(*table, list);
  // Cells of the default style are at least 44 points high: the rows on screen are measured.
  table->layoutIfNeeded();
  auto shown = table->indexPathsForVisibleRows().size();
  // If 10 rows are shown: 10 × 44 + 90 × 50 = 440 + 4500 = 4940.
  EXPECT_EQ(table->contentSize().height, 44.0 * double(shown) + 50.0 * double(100 - shown));
  // Row 0 measured at 44, so row 1 starts at 44.
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).minY(), 44);
}

// A table loaded before it was laid out (a popover's, asked for its rows while its width is still 0)
// takes its rows' heights again once it has a width: heights of wrapped text depend on it.
TEST_F(TableViewTest, TheDelegatesRowHeightsAreAskedAgainWhenTheWidthChanges) {
  struct Wrapped : List {
    std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& table, const IndexPath&) override {
      // At width 0 the divisor is clamped to 1, giving 6400; at 320, 6400 / 320 = 20 is raised to
      // 44.
      return std::max(44.0, 6400 / std::max(1.0, table.bounds().width()));  // 44 at 320 points and wider
    }
  };
  list = std::make_shared<Wrapped>();
  // Zero width before show, so the first load gets 6400-point rows.
  table->setFrame(ui::Rect::make(0, 0, 0, 440));
  show(rowsOfCounts({30}));
  ASSERT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 6400);
  table->setFrame(ui::Rect::make(0, 0, 320, 440));
  // Widened and laid out, the heights are asked again and every row becomes 44.
  table->layoutIfNeeded();
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 44);
  // Row 29 starts after 29 rows of 44, at 1276; the content is 30 × 44 = 1320.
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 29}).minY(), 29 * 44);
  EXPECT_EQ(table->contentSize().height, 30 * 44);
  EXPECT_EQ(visibleTexts().size(), 10u);  // 440 points of 44-point rows
}

TEST_F(TableViewTest, ThePresenterHearsOfRowChangesAndTakesTheBatches) {
  // Keeps only the property names of changes whose object is this table.
  struct Presenter : ui::ChangeObserver {
    std::vector<std::string> tableChanges;
    std::shared_ptr<ui::TableView> table;
    void modelDidChange(const std::vector<ui::Change>& changes) override {
      for (const auto& c : changes)
        if (c.object.lock() == table)
          for (const auto& p : c.properties) tableChanges.push_back(p);
    }
  };
  auto presenter = std::make_shared<Presenter>();
  presenter->table = table;
  ui::ChangeNotice::shared().setObserver(presenter);
  auto window = ui::Window::initWithFrame({{0, 0}, {320, 480}});
  window->makeKeyAndVisible();
  window->addSubview(table);
  show({{"A"}});
  // The first turn delivers the notices from loading; taking the batches and clearing the list
  // leaves only what the next steps cause.
  runTurn();
  table->takeRowsChanges();
  presenter->tableChanges.clear();

  list->rows[0].push_back("B");
  table->insertRowsAtIndexPaths({{0, 1}}, ui::TableViewRowAnimation::Fade);
  table->selectRowAtIndexPath(IndexPath{0, 1}, false);
  // The turn delivers the insert and the selection as properties 'rows' and 'selection'.
  runTurn();
  EXPECT_NE(std::find(presenter->tableChanges.begin(), presenter->tableChanges.end(), "rows"), presenter->tableChanges.end());
  EXPECT_NE(std::find(presenter->tableChanges.begin(), presenter->tableChanges.end(), "selection"), presenter->tableChanges.end());
  // Hands over the batches queued since the last take: one, not a reload, holding the inserted 0.1
  // and marked animated.
  auto batches = table->takeRowsChanges();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_FALSE(batches[0].reload);
  EXPECT_EQ(batches[0].batch.insertedRows, (std::set<IndexPath>{{0, 1}}));
  EXPECT_TRUE(batches[0].batch.animated);
  // The new row's cell is in the table's view tree, where the presenter mirrors views.
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->superview(), table);
  // Clears the shared observer so it stops reporting to this presenter after the test.
  ui::ChangeNotice::shared().setObserver({});
}

TEST_F(TableViewTest, CellStylesPlaceTheirLabels) {
  auto plain = ui::TableViewCell::initWithStyle(ui::TableViewCellStyle::Default, "a");
  // Default style has no detail label.
  EXPECT_EQ(plain->detailTextLabel(), nullptr);
  auto subtitle = ui::TableViewCell::initWithStyle(ui::TableViewCellStyle::Subtitle, "b");
  subtitle->textLabel()->setText("Title");
  subtitle->detailTextLabel()->setText("file.chm");
  subtitle->setFrame(ui::Rect::make(0, 0, 320, 60));
  subtitle->layoutIfNeeded();
  // Subtitle puts the detail directly under the title, starting at the same x.
  EXPECT_EQ(subtitle->detailTextLabel()->frame().minY(), subtitle->textLabel()->frame().maxY());
  EXPECT_EQ(subtitle->detailTextLabel()->frame().minX(), subtitle->textLabel()->frame().minX());
  auto value = ui::TableViewCell::initWithStyle(ui::TableViewCellStyle::Value1, "c");
  value->textLabel()->setText("All Documents");
  value->detailTextLabel()->setText("12");
  value->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  // No frame was set; the expected value below takes the cell's width as 320.
  value->layoutIfNeeded();
  // The detail ends at the content's trailing margin, left of the accessory.
  EXPECT_EQ(value->detailTextLabel()->frame().maxX(), 320 - value->accessoryWidth() - 16);
  // The title ends before the detail starts, so they never overlap.
  EXPECT_LT(value->textLabel()->frame().maxX(), value->detailTextLabel()->frame().minX());
}

}  // namespace
