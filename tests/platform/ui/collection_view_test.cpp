/*
 * Exercises a collection view driven by a flow layout: where cells are placed, which cells exist
 * as the view scrolls, how touches highlight and select items, the layout's key-based setters and
 * the share sheet's offered activities. Grid acts as data source and delegate: it serves item
 * counts from a list, makes every cell through one registered factory that counts how many it
 * builds, and logs select and deselect calls. The fixture's show builds a flow layout with 70 pt
 * items and 8 pt insets and spacing, puts the grid in a window of the given size and keeps both so
 * tests can resize or touch them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/collection_view_controller.h"
#include "tests/support/ui_test.h"

namespace {

using base::IndexPath;
using ui::Rect;

// Sections of plain cells; the test reads what the delegate heard.
class Grid : public ui::CollectionViewController {
 public:
  // sections[i] is the item count of section i, and the vector's length is the section count.
  Grid(std::shared_ptr<ui::CollectionViewLayout> layout, std::vector<std::size_t> sections)
      : CollectionViewController(std::move(layout)), sections(std::move(sections)) {}
  std::vector<std::size_t> sections;
  std::vector<std::string> heard;
  int cellsMade = 0;

  // Registered in viewDidLoad so the factory exists before the first dequeue; cellsMade rises only
  // when the view needs a new cell rather than reusing one.
  void viewDidLoad() override {
    collectionView()->registerClassForCellWithReuseIdentifier(
        [this] {
          ++cellsMade;
          return std::make_shared<ui::CollectionViewCell>();
        },
        "cell");
  }
  std::size_t numberOfSectionsInCollectionView(ui::CollectionView&) override { return sections.size(); }
  // section must be below sections.size(); the vector is indexed without a check.
  std::size_t collectionViewNumberOfItemsInSection(ui::CollectionView&, std::size_t section) override { return sections[section]; }
  std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(ui::CollectionView& view, const IndexPath& path) override {
    return view.dequeueReusableCellWithReuseIdentifierForIndexPath("cell", path);
  }
  void collectionViewDidSelectItemAtIndexPath(ui::CollectionView&, const IndexPath& p) override {
    heard.push_back("select " + std::to_string(p.row()));
  }
  void collectionViewDidDeselectItemAtIndexPath(ui::CollectionView&, const IndexPath& p) override {
    heard.push_back("deselect " + std::to_string(p.row()));
  }
};

class CollectionViewTest : public testing_support::UITest {
 protected:
  std::shared_ptr<Grid> show(std::vector<std::size_t> sections, ui::Size size = {320, 480}) {
    layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setItemSize({70, 70});
    layout->setSectionInset({8, 8, 8, 8});
    layout->setMinimumInteritemSpacing(8);
    layout->setMinimumLineSpacing(8);
    auto grid = std::make_shared<Grid>(layout, std::move(sections));
    window = showInWindow(grid, size);
    return grid;
  }
  std::shared_ptr<ui::CollectionViewFlowLayout> layout;
  std::shared_ptr<ui::Window> window;
};

TEST_F(CollectionViewTest, TheFlowLayoutFillsLinesSectionBySectionAndSpreadsFullLinesOverTheWidth) {
  auto grid = show({6, 1});
  auto view = grid->collectionView();
  // 304 pt of room holds four 70 pt items at least 8 pt apart; the spare room is shared out.
  auto frame = [&](std::size_t section, std::size_t item) { return view->cellForItemAtIndexPath({section, item})->frame(); };
  // Four items take 280 pt, plus three 8 pt gaps makes exactly 304, so the gaps stay 8 and item 3
  // starts at 8 + 3 × 78 = 242.
  EXPECT_EQ(frame(0, 0), (Rect{{8, 8}, {70, 70}}));
  EXPECT_EQ(frame(0, 3), (Rect{{242, 8}, {70, 70}}));
  // Item 4 opens the second line at 8 + 70 + 8 = 86.
  EXPECT_EQ(frame(0, 4), (Rect{{8, 86}, {70, 70}}));
  // The first section's second line ends at 156; its 8 pt bottom inset and the next section's 8 pt
  // top inset put section 1 at 172.
  EXPECT_EQ(frame(1, 0), (Rect{{8, 172}, {70, 70}}));
  // The height is 172 + 70 + an 8 pt bottom inset = 250; the width stays the view's own.
  EXPECT_EQ(view->contentSize(), (ui::Size{320, 250}));

  // Narrower: three a line, 17 pt apart; and a line with room for one only centres it.
  window->setFrame({{0, 0}, {260, 480}});
  runTurn();
  // At 260 pt, 244 pt of room holds three items with 34 pt spare over two gaps, 17 each, so item 2
  // starts at 8 + 2 × 87 = 182.
  EXPECT_EQ(frame(0, 2).origin.x, 182);
  window->setFrame({{0, 0}, {100, 480}});
  runTurn();
  // At 100 pt, 84 pt of room fits one 70 pt item, centred at 8 + 14 / 2 = 15.
  EXPECT_EQ(frame(0, 0).origin.x, 15);
  // Six one-item lines end at 468, and section 1 would start at 484, past the 480 pt height.
  EXPECT_EQ(view->visibleCells().size(), 6u);  // the second section's line is below the view
}

TEST_F(CollectionViewTest, OnlyItemsInViewHaveCellsAndCellsThatScrollOutAreReused) {
  auto grid = show({200});
  auto view = grid->collectionView();
  std::size_t shown = view->visibleCells().size();
  // The seventh line starts at 8 + 6 × 78 = 476, inside 480, so seven lines of four are shown and
  // each of their cells had to be made.
  EXPECT_EQ(shown, 4u * 7);  // 7 lines reach into 480 pt
  EXPECT_EQ(grid->cellsMade, 28);
  auto first = view->cellForItemAtIndexPath({0, 0});
  view->setContentOffset({0, 780});
  runTurn();
  EXPECT_EQ(view->cellForItemAtIndexPath({0, 0}), nullptr);
  EXPECT_EQ(view->indexPathsForVisibleItems().front(), (IndexPath{0, 40}));
  EXPECT_EQ(grid->cellsMade, 28);  // the lines that came into view took the cells of those that left
  EXPECT_EQ(view->indexPathForCell(*view->cellForItemAtIndexPath({0, 40})), (IndexPath{0, 40}));
  // x 82 falls in the 8 pt gap between item 0 (8 to 78) and item 1 (86 to 156).
  EXPECT_EQ(view->indexPathForItemAtPoint({82, 790}), std::nullopt);  // between two items

  // Dequeuing an identifier that was never registered throws.
  EXPECT_THROW(view->dequeueReusableCellWithReuseIdentifierForIndexPath("other", {0, 0}), base::Exception);
}

TEST_F(CollectionViewTest, ATapHighlightsWhileDownAndSelectsOneItemOrSeveral) {
  auto grid = show({8});
  auto view = grid->collectionView();
  auto cell = view->cellForItemAtIndexPath({0, 1});
  // (100, 40) is inside item 1, which spans 86 to 156 across and 8 to 78 down.
  window->simulateTouchDown({100, 40});
  EXPECT_TRUE(cell->isHighlighted());
  window->simulateTouchUp({100, 40});
  EXPECT_FALSE(cell->isHighlighted());
  EXPECT_TRUE(cell->isSelected());

  // (20, 100) is item 4; with single selection, the old item is deselected and reported before the
  // new one is selected.
  window->simulateTap({20, 100});
  EXPECT_EQ(grid->heard, (std::vector<std::string>{"select 1", "deselect 1", "select 4"}));
  EXPECT_FALSE(cell->isSelected());
  EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 4}}));

  // A finger that slides off the item selects nothing.
  window->simulateTouchDown({100, 40});
  // (100, 200) lies on no item, because the third line would begin with item 8 and the section has
  // only eight items.
  window->simulateTouchMoved({100, 200});
  window->simulateTouchUp({100, 200});
  EXPECT_EQ(grid->heard.size(), 3u);

  // With several allowed, tapping item 1 adds it next to item 4, and tapping item 4 again removes
  // it.
  view->setAllowsMultipleSelection(true);
  window->simulateTap({100, 40});
  window->simulateTap({20, 100});
  EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 1}}));
  EXPECT_EQ(grid->heard.back(), "deselect 4");

  // Reloading drops every selection.
  view->reloadData();
  EXPECT_TRUE(view->indexPathsForSelectedItems().empty());
}

TEST_F(CollectionViewTest, TheFlowLayoutTakesItsPropertiesByKeyAndRefusesOthers) {
  ui::CollectionViewFlowLayout layout;
  // Values are passed by key and must hold the property's own type.
  layout.setValueForKey("itemSize", ui::Size{70, 70});
  layout.setValueForKey("sectionInset", ui::EdgeInsets{8, 8, 8, 8});
  layout.setValueForKey("minimumLineSpacing", 4.0);
  EXPECT_EQ(layout.itemSize(), (ui::Size{70, 70}));
  EXPECT_EQ(layout.minimumLineSpacing(), 4);
  try {
    layout.setValueForKey("headerSize", ui::Size{1, 1});
    ADD_FAILURE() << "an unknown key was taken";
  } catch (const base::Exception& e) {
    // An unknown key is reported under this exception name.
    EXPECT_EQ(e.name(), "NSUnknownKeyException");
  }
  // A known key given a value of the wrong type also throws.
  EXPECT_THROW(layout.setValueForKey("itemSize", 70.0), base::Exception);
}

TEST_F(CollectionViewTest, AShareRequestOffersWhatItsItemsAllowAndReportsOnceWhenFinished) {
  using ui::ActivityType;
  auto image = std::make_shared<ui::Image>();
  struct Case {
    std::vector<ui::ActivityItem> items;
    std::vector<ActivityType> offered;
  };
  // Each case pairs a list of items with the activities offered: plain text and web URLs allow
  // Copy only, an image adds SaveToFile, and a file URL adds OpenWith as well.
  const Case cases[] = {
      {{std::string("text")}, {ActivityType::Copy}},
      {{image, std::string("caption")}, {ActivityType::Copy, ActivityType::SaveToFile}},
      {{base::URL::fileURLWithPath("/tmp/book.chm")}, {ActivityType::Copy, ActivityType::SaveToFile, ActivityType::OpenWith}},
      {{*base::URL::URLWithString("https://example.org/")}, {ActivityType::Copy}},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::ActivityViewController::initWithActivityItems(c.items)->availableActivities(), c.offered);

  auto root = ui::ViewController::init();
  showInWindow(root);
  auto sheet = ui::ActivityViewController::initWithActivityItems({std::string("text")});
  int calls = 0;
  std::optional<ActivityType> chosen;
  // Counts calls so the test can see that the handler runs once even though the sheet is finished
  // twice.
  sheet->setCompletionWithItemsHandler([&](std::optional<ActivityType> activity, bool completed) {
    ++calls;
    chosen = activity;
    EXPECT_TRUE(completed);
  });
  // The sheet uses a popover presentation style by default.
  EXPECT_EQ(sheet->modalPresentationStyle(), ui::ModalPresentationStyle::Popover);
  root->present(sheet, false);
  runTurn();
  // The second finish, a cancel, is ignored because the first has already reported; advancing the
  // clock lets the dismissal complete, so the root no longer presents the sheet.
  sheet->finishWithActivity(ActivityType::Copy, true);
  sheet->finishWithActivity(std::nullopt, false);
  advance(1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(chosen, ActivityType::Copy);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

}  // namespace
