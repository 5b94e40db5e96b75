#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/scene.h"
#include "platform/ui/split_view_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "tests/platform/gtk/presenter_fixture.h"
#include "tests/support/child_process.h"

namespace {

using namespace presenter_testing;
using Column = ui::SplitViewControllerColumn;

// A connected scene whose window shows a split view of two plain screens, as the program's does.
class SplitViewTest : public ::testing::Test {
 protected:
  gtk::Application app;
  gtk::Presenter& presenter = *app.presenter();
  std::shared_ptr<ui::Scene> scene;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::SplitViewController> split = ui::SplitViewController::initWithStyle(ui::SplitViewControllerStyle::DoubleColumn);
  std::shared_ptr<ui::ViewController> primary = ui::ViewController::init();
  std::shared_ptr<ui::ViewController> secondary = ui::ViewController::init();

  void SetUp() override {
    scene = ui::Application::sharedApplication()->connectScene();
    window = ui::Window::initWithWindowScene(scene);
    window->setFrame({{0, 0}, {800, 600}});
    split->setViewControllerForColumn(primary, Column::Primary);
    split->setViewControllerForColumn(secondary, Column::Secondary);
    window->setRootViewController(split);
    window->makeKeyAndVisible();
    ASSERT_TRUE(eventually([&] {
      auto state = presenter.windowState(*window);
      return state && state->visible;
    }));
  }
  void TearDown() override {
    auto application = ui::Application::sharedApplication();
    while (!application->connectedScenes().empty()) application->disconnectScene(application->connectedScenes().back());
  }

  gtk::Presenter::WidgetState leaflet() { return presenter.widgetState(*split->view()).value_or(gtk::Presenter::WidgetState{}); }
  // Where GTK shows a screen's top-left corner, from the window's: none while it is not shown.
  std::optional<int> shownAtX(ui::ViewController& column) {
    auto corner = presenter.nativePoint(*column.view(), column.view()->bounds().origin);
    auto origin = presenter.nativePoint(*window, {0, 0});
    if (!corner || !origin) return std::nullopt;
    return corner->x - origin->x;
  }
  bool resize(int width) {
    auto point = presenter.nativePoint(*window, {0, 0});
    return point && testing_support::runTool({"xdotool", "windowsize", std::to_string(point->xWindow),
                                              std::to_string(width), "600"}) == 0;
  }
};

TEST_F(SplitViewTest, TheLeafletShowsTheColumnsWhereTheModelPutsThem) {
  EXPECT_EQ(leaflet().kind, "AdwLeaflet");
  EXPECT_TRUE(eventually([&] { return shownAtX(*primary) == 0 && shownAtX(*secondary) == 320; }))
      << shownAtX(*secondary).value_or(-1);
  EXPECT_EQ(leaflet().value, 0) << "folded while the split view is expanded";

  // The model hides its primary column: the secondary fills the window.
  split->hideColumn(Column::Primary);
  EXPECT_TRUE(eventually([&] { return shownAtX(*secondary) == 0 && !shownAtX(*primary); }));
  split->setPreferredPrimaryColumnWidth(250);
  split->showColumn(Column::Primary);
  EXPECT_TRUE(eventually([&] { return shownAtX(*primary) == 0 && shownAtX(*secondary) == 250; }));
}

TEST_F(SplitViewTest, ANarrowWindowFoldsTheLeafletAndItsBackButtonGoesThroughTheModel) {
  ASSERT_TRUE(resize(500));
  EXPECT_TRUE(eventually([&] { return split->isCollapsed() && leaflet().value == 1; }));
  EXPECT_EQ(split->topColumn(), Column::Secondary);
  EXPECT_TRUE(eventually([&] { return leaflet().detail == "secondary" && shownAtX(*secondary) == 0; }));

  // The mouse's back button over the folded leaflet: the model shows its primary column.
  auto point = presenter.nativePoint(*secondary->view(), {100, 100});
  ASSERT_TRUE(point);
  ASSERT_EQ(testing_support::runTool({"xdotool", "mousemove", "--window", std::to_string(point->xWindow),
                                      std::to_string(point->x), std::to_string(point->y), "click", "8"}),
            0);
  EXPECT_TRUE(eventually([&] { return split->topColumn() == Column::Primary; })) << "the back button did not reach the model";
  EXPECT_TRUE(eventually([&] { return leaflet().detail == "primary" && shownAtX(*primary) == 0; }));
  EXPECT_FALSE(split->isColumnShown(Column::Secondary));

  // The model goes forward; the leaflet follows.
  split->showColumn(Column::Secondary);
  EXPECT_TRUE(eventually([&] { return leaflet().detail == "secondary" && shownAtX(*secondary) == 0; }));

  ASSERT_TRUE(resize(900));
  EXPECT_TRUE(eventually([&] { return !split->isCollapsed() && leaflet().value == 0; }));
  EXPECT_TRUE(eventually([&] { return shownAtX(*primary) == 0 && shownAtX(*secondary) == 320; }));
}

// A window whose screen is a tab bar controller of three screens, as the contents popover has.
struct TabChoices : ui::TabBarControllerDelegate {
  std::vector<std::string> chosen;  // what the delegate heard
  bool refuseNotes = false;
  bool tabBarControllerShouldSelectViewController(ui::TabBarController&, ui::ViewController& screen) override {
    return !(refuseNotes && screen.tabBarItem()->title() == "Notes");
  }
  void tabBarControllerDidSelectViewController(ui::TabBarController&, ui::ViewController& screen) override {
    chosen.push_back(screen.tabBarItem()->title());
  }
};

class TabBarTest : public PresenterTest {
 protected:
  std::shared_ptr<ui::TabBarController> tabs = ui::TabBarController::init();
  std::vector<std::shared_ptr<ui::ViewController>> screens;
  std::shared_ptr<TabChoices> choices = std::make_shared<TabChoices>();

  void SetUp() override {
    PresenterTest::SetUp();
    for (const char* title : {"Contents", "Notes", "Bookmarks"}) {
      auto screen = ui::ViewController::init();
      screen->setTabBarItem(ui::TabBarItem::initWithTitle(title, nullptr, 0));
      screens.push_back(screen);
    }
    tabs->setViewControllers(screens);
    tabs->setDelegate(choices);
    tabs->view()->setFrame({{0, 0}, {640, 480}});
    content->addSubview(tabs->view());
    ASSERT_TRUE(eventually([&] { return presenter.nativePoint(*tabs->tabBar(), {0, 0}).has_value(); }));
  }

  gtk::Presenter::WidgetState stack() { return state(*tabs->view()); }
  // A real click on the tab's button in the switcher, which shares the bar's width out evenly.
  void clickTab(int index) {
    ui::Rect bar = tabs->tabBar()->bounds();
    auto point = at(*tabs->tabBar(), {bar.width() / 3 * (index + 0.5), bar.midY()});
    ASSERT_TRUE(testing_support::xClick(point.xWindow, point.x, point.y));
  }
};

TEST_F(TabBarTest, TheSwitcherShowsTheTabsAndItsClicksAreTheModelsTaps) {
  EXPECT_EQ(stack().items, (std::vector<std::string>{"Contents", "Notes", "Bookmarks"}));
  EXPECT_EQ(stack().value, 0);
  EXPECT_EQ(state(*tabs->tabBar()).kind, "GtkStackSwitcher");
  EXPECT_TRUE(eventually([&] { return state(*tabs->tabBar()).frame == tabs->tabBar()->frame(); }));
  // The selected screen fills the stack above the bar.
  EXPECT_TRUE(eventually([&] { return state(*screens[0]->view()).frame == tabs->contentFrame(); }));

  clickTab(2);
  EXPECT_TRUE(eventually([&] { return tabs->selectedIndex() == 2u; })) << "the click did not reach the model";
  EXPECT_EQ(choices->chosen, (std::vector<std::string>{"Bookmarks"}));
  EXPECT_TRUE(eventually([&] { return stack().value == 2 && state(*screens[2]->view()).visible; }));

  // The model refuses a tab: the stack stays on the selected screen.
  choices->refuseNotes = true;
  clickTab(1);
  RunLoop::main().runFor(0.5);
  EXPECT_EQ(tabs->selectedIndex(), 2u);
  EXPECT_EQ(stack().value, 2);

  // The model selects and renames: the stack and the switcher follow.
  tabs->setSelectedIndex(0);
  screens[1]->tabBarItem()->setTitle("Highlights");
  RunLoop::main().runFor(0);
  EXPECT_EQ(stack().value, 0);
  EXPECT_EQ(stack().items[1], "Highlights");
}

// The bars stay our frame containers drawn with the model's bar appearance: GTK's header bar and
// action bar pack their children themselves, and the theme's "toolbar" style class puts margins round
// the buttons, entries and switches in a bar; either would move the items off the model's frames.
using BarTest = PresenterTest;

std::string rectText(ui::Rect r) {
  return std::to_string(r.minX()) + "," + std::to_string(r.minY()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

TEST_F(BarTest, TheBarsItemsSitWhereTheModelPutsThem) {
  auto screen = ui::ViewController::init();
  screen->navigationItem()->setRightBarButtonItem(ui::BarButtonItem::initWithTitle("Edit", ui::BarButtonItemStyle::Plain));
  screen->setToolbarItems({ui::BarButtonItem::initWithTitle("Back", ui::BarButtonItemStyle::Plain),
                           ui::BarButtonItem::flexibleSpaceItem(),
                           ui::BarButtonItem::initWithTitle("Share", ui::BarButtonItemStyle::Plain)});
  auto stack = ui::NavigationController::initWithRootViewController(screen);
  stack->setToolbarHidden(false);
  stack->view()->setFrame({{0, 0}, {640, 480}});
  content->addSubview(stack->view());
  RunLoop::main().runFor(0);
  for (const std::shared_ptr<ui::View>& bar : {std::shared_ptr<ui::View>(stack->navigationBar()),
                                               std::shared_ptr<ui::View>(stack->toolbar())}) {
    ASSERT_GE(bar->subviews().size(), 2u) << bar->className();
    for (const auto& item : bar->subviews()) {
      if (item->isHidden() || item->frame().width() == 0) continue;
      EXPECT_TRUE(eventually([&] { return state(*item).frame == item->frame(); }))
          << bar->className() << " " << item->className() << " at " << rectText(state(*item).frame) << " not "
          << rectText(item->frame());
    }
  }
}

// The page of a web view pulled past its top edge, as a scroll that goes on past the edge does.
using OverscrollTest = PresenterTest;

TEST_F(OverscrollTest, APagePulledPastItsEdgeIsDrawnMovedByThePull) {
  const auto& scroll = page->scrollView();
  ASSERT_TRUE(eventually([&] { return state(*page).frame == page->frame(); }));
  ASSERT_TRUE(scroll->beginDragging());
  scroll->dragTo({0, -30});
  ASSERT_EQ(scroll->contentOffset().y, -30);
  EXPECT_TRUE(eventually([&] { return state(*page).frame.minY() == page->frame().minY() + 30; }))
      << state(*page).frame.minY();
  // Let go: the page comes back to its place as the model's offset does.
  scroll->endDragging();
  EXPECT_TRUE(eventually([&] { return scroll->contentOffset().y == 0 && state(*page).frame == page->frame(); }));
}

}  // namespace
