/*
 * Tests a tab bar controller holding Tab screens: which screen is selected, how its view fills the
 * space above the bar, the order of appearance callbacks when switching, and how the bar's items
 * follow the screens and their titles. Each Tab appends its callbacks to one log owned by the
 * fixture, so two screens' interleaved callbacks read as one vector. A Delegate records which
 * screens it was asked about and which were selected, and can refuse, which lets the tests tell
 * user taps apart from selection made in code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/tab_bar_controller.h"
#include "tests/support/ui_test.h"

namespace {

// Writes its appearance callbacks into a shared log.
struct Tab : ui::ViewController {
  std::string name;
  // Points at the fixture's log, which is declared before the tabs, so it is built before them and
  // outlives them.
  std::vector<std::string>* log;
  // The title is the name; the bar's item titles and the delegate's records both read it.
  Tab(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) { setTitle(name); }
  void viewWillAppear(bool) override { log->push_back(name + " will appear"); }
  void viewDidAppear(bool) override { log->push_back(name + " did appear"); }
  void viewWillDisappear(bool) override { log->push_back(name + " will disappear"); }
  void viewDidDisappear(bool) override { log->push_back(name + " did disappear"); }
};

struct Delegate : ui::TabBarControllerDelegate {
  bool allow = true;
  std::vector<std::string> asked, selected;
  // The title is recorded before answering, so refused taps still appear in asked.
  bool tabBarControllerShouldSelectViewController(ui::TabBarController&, ui::ViewController& c) override {
    asked.push_back(c.title());
    return allow;
  }
  // Called only for selections that went through; a refused tap adds nothing here.
  void tabBarControllerDidSelectViewController(ui::TabBarController&, ui::ViewController& c) override {
    selected.push_back(c.title());
  }
};

class TabBarTest : public testing_support::UITest {
 protected:
  std::vector<std::string> log;
  std::shared_ptr<Tab> contents = std::make_shared<Tab>("contents", &log);
  std::shared_ptr<Tab> notes = std::make_shared<Tab>("notes", &log);
  std::shared_ptr<Tab> bookmarks = std::make_shared<Tab>("bookmarks", &log);
  std::shared_ptr<ui::TabBarController> tabs = ui::TabBarController::init();

  // Titles of the bar's items in bar order.
  std::vector<std::string> itemTitles() {
    std::vector<std::string> titles;
    for (const auto& item : tabs->tabBar()->items()) titles.push_back(item->title());
    return titles;
  }
};

}  // namespace

TEST_F(TabBarTest, TheSelectedScreenFillsTheSpaceAboveTheBarAndSwitchingMovesAppearance) {
  // notes is given twice; the controller keeps it once, at its first place, leaving three screens
  // and three items.
  tabs->setViewControllers({contents, notes, bookmarks, notes});
  EXPECT_EQ(tabs->viewControllers().size(), 3u);
  // No selection was made, so the first screen is selected.
  EXPECT_EQ(tabs->selectedViewController(), contents);
  EXPECT_EQ(itemTitles(), (std::vector<std::string>{"contents", "notes", "bookmarks"}));
  EXPECT_EQ(notes->tabBarController(), tabs);
  auto window = showInWindow(tabs, {400, 600});
  // The turn lets the selected screen appear before the log is read.
  runTurn();
  EXPECT_EQ(log, (std::vector<std::string>{"contents will appear", "contents did appear"}));
  // The screen's view is 600 - kHeight high and the bar starts at that y, so they meet without
  // overlapping.
  EXPECT_EQ(contents->view()->frame(), ui::Rect::make(0, 0, 400, 600 - ui::TabBar::kHeight));
  EXPECT_EQ(tabs->tabBar()->frame().minY(), 600 - ui::TabBar::kHeight);
  EXPECT_EQ(tabs->tabBar()->selectedItem(), contents->tabBarItem());

  log.clear();
  // From index 0 to 2: both will-callbacks precede both did-callbacks, the disappearing screen
  // first in each pair.
  tabs->setSelectedIndex(2);
  EXPECT_EQ(log, (std::vector<std::string>{"contents will disappear", "bookmarks will appear", "contents did disappear",
                                           "bookmarks did appear"}));
  EXPECT_EQ(tabs->selectedIndex(), 2u);
  // The old screen's view leaves the hierarchy; only the selected screen's view is in the
  // controller's view.
  EXPECT_FALSE(contents->view()->superview());
  EXPECT_EQ(bookmarks->view()->superview(), tabs->view());
  EXPECT_EQ(tabs->tabBar()->selectedItem(), bookmarks->tabBarItem());
  tabs->setSelectedIndex(3);                                  // past the last: ignored
  tabs->setSelectedViewController(std::make_shared<Tab>("stray", &log));  // not a tab: ignored
  EXPECT_EQ(tabs->selectedViewController(), bookmarks);

  // New screens keep the selected one, else the one at its index, else the first.
  tabs->setViewControllers({bookmarks, contents});
  // bookmarks is still among the screens, so it stays selected though its index is now 0.
  EXPECT_EQ(tabs->selectedViewController(), bookmarks);
  // A screen dropped from the list loses its parent.
  EXPECT_EQ(notes->parentViewController(), nullptr);
  // contents at index 1 is selected, then dropped, so the screen now at index 1, bookmarks, takes
  // the selection.
  tabs->setSelectedIndex(1);
  tabs->setViewControllers({notes, bookmarks});
  EXPECT_EQ(tabs->selectedViewController(), bookmarks);
  // bookmarks is gone and index 1 is past the single screen, so the first screen is chosen.
  tabs->setViewControllers({contents});
  EXPECT_EQ(tabs->selectedViewController(), contents);
  // The replaced selection has disappeared and the new one appeared at once.
  EXPECT_EQ(bookmarks->appearanceState(), ui::AppearanceState::Disappeared);
  EXPECT_EQ(contents->appearanceState(), ui::AppearanceState::Appeared);
  // An empty list leaves neither a selected index nor a selected item.
  tabs->setViewControllers({});
  EXPECT_EQ(tabs->selectedIndex(), std::nullopt);
  EXPECT_FALSE(tabs->tabBar()->selectedItem());
}

TEST_F(TabBarTest, TheDelegateHearsOfTheUsersTapsOnly) {
  auto delegate = std::make_shared<Delegate>();
  tabs->setDelegate(delegate);
  tabs->setViewControllers({contents, notes, bookmarks});
  auto window = showInWindow(tabs);

  tabs->setSelectedIndex(1);  // in code: nobody is told
  EXPECT_TRUE(delegate->asked.empty());

  // True when the tap reached the controller; the delegate is asked and then told of the
  // selection.
  EXPECT_TRUE(tabs->tabBar()->simulateTapOnItemAtIndex(2));
  EXPECT_EQ(tabs->selectedViewController(), bookmarks);
  EXPECT_TRUE(tabs->tabBar()->simulateTapOnItemAtIndex(2));  // the selected tab again: told again
  EXPECT_EQ(delegate->selected, (std::vector<std::string>{"bookmarks", "bookmarks"}));

  // Refused: the delegate is asked about contents, but neither selection nor bar item moves, and
  // no selected call follows.
  delegate->allow = false;
  tabs->tabBar()->simulateTapOnItemAtIndex(0);
  EXPECT_EQ(delegate->asked.back(), "contents");
  EXPECT_EQ(tabs->selectedViewController(), bookmarks);
  EXPECT_EQ(tabs->tabBar()->selectedItem(), bookmarks->tabBarItem());
  EXPECT_EQ(delegate->selected.size(), 2u);

  delegate->allow = true;
  // A disabled item cannot be tapped: false comes back and the delegate is not asked, so asked
  // keeps its three entries, two for bookmarks and one for contents.
  contents->tabBarItem()->setEnabled(false);
  EXPECT_FALSE(tabs->tabBar()->simulateTapOnItemAtIndex(0));
  EXPECT_EQ(delegate->asked.size(), 3u);
}

TEST_F(TabBarTest, ItemsFollowTheScreensTitlesAndReplacements) {
  tabs->setViewControllers({contents, notes});
  // A title set after adding still reaches the item.
  notes->setTitle("Notes");
  EXPECT_EQ(itemTitles(), (std::vector<std::string>{"contents", "Notes"}));
  tabs->setSelectedIndex(1);
  auto item = ui::TabBarItem::initWithTitle("Highlights", nullptr, 7);
  // Replacing the selected screen's item puts the new item in the bar at that screen's place and
  // keeps it selected.
  notes->setTabBarItem(item);
  EXPECT_EQ(tabs->tabBar()->items().back(), item);
  EXPECT_EQ(tabs->tabBar()->selectedItem(), item);
}
