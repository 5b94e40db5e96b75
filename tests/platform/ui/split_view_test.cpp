/*
 * Tests a two-column split view controller in a window: how its columns are laid out and shown
 * while expanded, and how it collapses to one column when the window narrows and expands when it
 * widens. The fixture builds the split with a list and a page, each wrapped in a navigation
 * controller, and a CollapseChooser delegate that records each collapse question with the display
 * mode at that moment and answers with a column the test picks. resize changes only the window's
 * width and runs a turn so layout and collapse happen before the next check. offersSidebarButton
 * tells whether the page's navigation item carries the split's display-mode button.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/split_view_controller.h"
#include "tests/support/ui_test.h"

namespace {

using Column = ui::SplitViewControllerColumn;
using Mode = ui::SplitViewControllerDisplayMode;

// Answers every collapse question with answer and logs it; tests change answer to choose which
// column ends on top after the next collapse.
struct CollapseChooser : ui::SplitViewControllerDelegate {
  Column answer = Column::Primary;
  std::vector<std::pair<Column, Mode>> asked;  // the proposal, and the display mode when asked
  Column splitViewControllerTopColumnForCollapsingToProposedTopColumn(ui::SplitViewController& split,
                                                                      Column proposed) override {
    // The mode is read inside the callback, so the log holds the mode in force just before
    // collapsing.
    asked.emplace_back(proposed, split.displayMode());
    return answer;
  }
};

class SplitViewTest : public testing_support::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    split = ui::SplitViewController::initWithStyle(ui::SplitViewControllerStyle::DoubleColumn);
    // The delegate is set before the columns and before the window is shown, so any collapse
    // during the first layout already has a chooser to ask.
    split->setDelegate(chooser);
    split->setViewControllerForColumn(ui::NavigationController::initWithRootViewController(list), Column::Primary);
    split->setViewControllerForColumn(ui::NavigationController::initWithRootViewController(page), Column::Secondary);
    window = showInWindow(split, {1024, 768});
  }
  void resize(double width) {
    // Height stays 768; runTurn lets the split react before the test reads its state.
    window->setFrame({{0, 0}, {width, 768}});
    runTurn();
  }
  bool offersSidebarButton() {
    // The button is looked up by identity among the page's left items, so only the split's own
    // item counts.
    const auto& items = page->navigationItem()->leftBarButtonItems();
    return std::find(items.begin(), items.end(), split->displayModeButtonItem()) != items.end();
  }
  // Reads the view frame of whatever controller the split holds for the column, here the
  // navigation controller wrapping list or page.
  ui::Rect frameOf(Column column) { return split->viewControllerForColumn(column)->view()->frame(); }

  std::shared_ptr<CollapseChooser> chooser = std::make_shared<CollapseChooser>();
  std::shared_ptr<ui::ViewController> list = ui::ViewController::init(), page = ui::ViewController::init();
  std::shared_ptr<ui::SplitViewController> split;
  std::shared_ptr<ui::Window> window;
};

TEST_F(SplitViewTest, ExpandedColumnsSitBesideEachOtherOrTheSidebarOverlaysAndComesBackByItsButton) {
  EXPECT_FALSE(split->isCollapsed());
  EXPECT_EQ(split->displayMode(), Mode::OneBesideSecondary);
  // At 1024 points the primary takes 320 and the secondary the remaining 704, starting at x 320.
  EXPECT_EQ(frameOf(Column::Primary), ui::Rect::make(0, 0, 320, 768));
  EXPECT_EQ(frameOf(Column::Secondary), ui::Rect::make(320, 0, 704, 768));
  EXPECT_EQ(list->appearanceState(), ui::AppearanceState::Appeared);
  EXPECT_FALSE(offersSidebarButton());

  // Hiding the primary switches to SecondaryOnly, the list disappears and the page widens to the
  // full 1024; only then does the page offer the button.
  split->hideColumn(Column::Primary);
  EXPECT_EQ(split->displayMode(), Mode::SecondaryOnly);
  EXPECT_FALSE(split->isColumnShown(Column::Primary));
  EXPECT_EQ(list->appearanceState(), ui::AppearanceState::Disappeared);
  EXPECT_EQ(frameOf(Column::Secondary), ui::Rect::make(0, 0, 1024, 768));
  ASSERT_TRUE(offersSidebarButton());
  // With no preferred mode set yet, the tap restores the side-by-side mode and the button leaves
  // the page again.
  split->displayModeButtonItem()->simulateTap();
  EXPECT_EQ(split->displayMode(), Mode::OneBesideSecondary);
  EXPECT_TRUE(split->isColumnShown(Column::Primary));
  EXPECT_FALSE(offersSidebarButton());

  // Preferring the overlay: the sidebar comes over the page, and showing the page takes it away.
  split->setPreferredDisplayMode(Mode::OneOverSecondary);
  // Hide then show, so the primary comes back in the newly preferred overlay mode.
  split->hideColumn(Column::Primary);
  split->showColumn(Column::Primary);
  EXPECT_EQ(split->displayMode(), Mode::OneOverSecondary);
  EXPECT_EQ(frameOf(Column::Primary), ui::Rect::make(0, 0, 320, 768));
  // In the overlay the page keeps the full 1024 width while the 320-wide primary sits over it as
  // the split view's last subview.
  EXPECT_EQ(frameOf(Column::Secondary), ui::Rect::make(0, 0, 1024, 768));
  EXPECT_EQ(split->view()->subviews().back(), split->viewControllerForColumn(Column::Primary)->view());
  // Showing the secondary while overlaid takes the overlay away.
  split->showColumn(Column::Secondary);
  EXPECT_EQ(split->displayMode(), Mode::SecondaryOnly);
}

TEST_F(SplitViewTest, ANarrowWindowCollapsesToTheColumnTheDelegateChoosesAndWidensBackToBoth) {
  // The same hide-and-show as above leaves the primary overlaid, so the collapse is asked about
  // from OneOverSecondary.
  split->setPreferredDisplayMode(Mode::OneOverSecondary);
  split->hideColumn(Column::Primary);
  split->showColumn(Column::Primary);  // overlaid when the window narrows
  // At 500 points the split collapses and asks the delegate exactly once, proposing the primary,
  // the column last shown.
  resize(500);
  ASSERT_TRUE(split->isCollapsed());
  ASSERT_EQ(chooser->asked.size(), 1u);
  EXPECT_EQ(chooser->asked[0], std::make_pair(Column::Primary, Mode::OneOverSecondary));
  EXPECT_EQ(split->topColumn(), Column::Primary);
  EXPECT_FALSE(split->isColumnShown(Column::Secondary));
  // Collapsed, the chosen column fills the whole 500-point width.
  EXPECT_EQ(frameOf(Column::Primary), ui::Rect::make(0, 0, 500, 768));

  // Collapsed, showing a column puts it on top; the page offers the way back to the list.
  split->showColumn(Column::Secondary);
  EXPECT_EQ(split->topColumn(), Column::Secondary);
  EXPECT_FALSE(split->isColumnShown(Column::Primary));
  EXPECT_EQ(page->appearanceState(), ui::AppearanceState::Appeared);
  ASSERT_TRUE(offersSidebarButton());
  // Still collapsed, the tap brings the primary back on top.
  split->displayModeButtonItem()->simulateTap();
  EXPECT_EQ(split->topColumn(), Column::Primary);

  // Set before the next collapse so the secondary ends on top then.
  chooser->answer = Column::Secondary;
  // Widening back to 1024 expands and shows both columns again.
  resize(1024);
  EXPECT_FALSE(split->isCollapsed());
  EXPECT_TRUE(split->isColumnShown(Column::Primary));
  EXPECT_TRUE(split->isColumnShown(Column::Secondary));
  // Makes the secondary the column last shown, so the collapse at 400 proposes it and the chooser
  // keeps it.
  split->showColumn(Column::Secondary);
  resize(400);
  EXPECT_EQ(chooser->asked.back().first, Column::Secondary);  // the proposal is the column last shown
  EXPECT_EQ(split->topColumn(), Column::Secondary);
}

}  // namespace
