// Texts GTK draws in less room than they need: the model lays its screens out by GTK's measurement,
// so every label, bar button and tab title shows whole.
#include <gtest/gtest.h>

#include "platform/ui/bar_button_item.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "tests/platform/gtk/presenter_fixture.h"

namespace {

using namespace presenter_testing;

std::string describe(ui::Rect r) {
  return std::to_string(r.minX()) + "," + std::to_string(r.minY()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}
using Texts = std::vector<std::string>;

// A popover of three tabs, each a navigation stack with the bar items of the reading screen's
// contents, notes and bookmarks lists.
class ClippedLabelTest : public PresentingTest {
 protected:
  std::shared_ptr<ui::TabBarController> tabs = ui::TabBarController::init();
  std::vector<std::shared_ptr<ui::ViewController>> screens;
  std::string unplaced;  // the last view found away from its frame

  std::shared_ptr<ui::ViewController> screen(const std::string& title, ui::NavigationItem::Items items) {
    auto screen = ui::ViewController::init();
    screen->setTitle(title);
    screen->navigationItem()->setRightBarButtonItems(std::move(items));
    screens.push_back(screen);
    auto stack = ui::NavigationController::initWithRootViewController(screen);
    stack->setTabBarItem(ui::TabBarItem::initWithTitle(title, nullptr, 0));
    return stack;
  }

  void presentContents() {
    std::vector<std::shared_ptr<ui::ViewController>> stacks{
        screen("Contents", {ui::BarButtonItem::initWithTitle("Collapse All", ui::BarButtonItemStyle::Plain)}),
        screen("Notes", {}), screen("Bookmarks", {})};
    screens[1]->navigationItem()->setRightBarButtonItems(
        {screens[1]->editButtonItem(), ui::BarButtonItem::initWithBarButtonSystemItem(ui::BarButtonSystemItem::Action),
         ui::BarButtonItem::initWithImage(ui::Image::systemImageNamed("arrow.up.arrow.down"),
                                          ui::BarButtonItemStyle::Plain)});
    screens[2]->navigationItem()->setRightBarButtonItem(screens[2]->editButtonItem());
    tabs->setViewControllers(stacks);
    presentBelowButton(tabs, {320, 480});
  }

  // Waits for GTK to place the views of the shown tab where the model put them.
  bool laidOut(const ui::View& view) {
    // Hidden, empty, or not mirrored (a button's title label: the button's widget draws it).
    if (view.isHidden() || view.frame().width() == 0 || !presenter.widgetState(view)) return true;
    if (!(state(view).frame == view.frame())) {
      unplaced = view.className() + " at " + describe(state(view).frame) + ", not " + describe(view.frame());
      return false;
    }
    for (const auto& subview : view.subviews())
      if (!laidOut(*subview)) return false;
    return true;
  }
  void waitForLayout() {
    RunLoop::main().runFor(0);
    // The tab bar's own subviews are not mirrored: the switcher stands for them.
    auto bar = tabs->tabBar();
    EXPECT_TRUE(eventually([&] {
      return state(*bar).frame == bar->frame() && laidOut(*tabs->selectedViewController()->view());
    }))
        << unplaced;
  }
};

TEST_F(ClippedLabelTest, TheContentsPopoversTabsAndBarButtonsShowWhole) {
  presentContents();
  for (std::size_t tab = 0; tab < screens.size(); ++tab) {
    tabs->setSelectedIndex(tab);
    waitForLayout();
    EXPECT_EQ(presenter.clippedTexts(*tabs->view()), Texts{}) << "tab " << tab;
    // Editing: the Edit item turns into a bold Done.
    screens[tab]->setEditing(true, false);
    waitForLayout();
    EXPECT_EQ(presenter.clippedTexts(*tabs->view()), Texts{}) << "tab " << tab << ", editing";
    screens[tab]->setEditing(false, false);
  }
}

}  // namespace
