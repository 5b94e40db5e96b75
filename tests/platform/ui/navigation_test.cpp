/*
 * Drives NavigationController, its bars, presented stacks and EditMenuInteraction inside a window
 * from testing_support::UITest, whose advance and runTurn move time and the run loop forward.
 * Logged screens append each appearance callback and parent change to one shared log, so a test
 * can check the exact order of a transition. Recorder collects the batches of property changes
 * that ChangeNotice reports, which shows whether a bar's hidden flag changed with an animation.
 * The fixture installs the recorder as the shared observer in SetUp and removes it in TearDown.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/ui/change_notice.h"
#include "platform/ui/edit_menu_interaction.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/search_controller.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/window.h"
#include "tests/support/ui_test.h"

namespace {

using ui::BarButtonItem;
using ui::NavigationController;
using ui::Rect;

// A view controller that logs each appearance callback and each move into or out of a parent under
// its name; the title is set to that name so the bar shows it.
struct Logged : ui::ViewController {
  std::string name;
  // Points at the fixture's log, which must outlive the controller.
  std::vector<std::string>* log;
  Logged(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) { setTitle(name); }
  // Only will-appear records whether the transition was animated.
  void viewWillAppear(bool animated) override { log->push_back(name + " will appear" + (animated ? " animated" : "")); }
  void viewDidAppear(bool) override { log->push_back(name + " did appear"); }
  void viewWillDisappear(bool) override { log->push_back(name + " will disappear"); }
  void viewDidDisappear(bool) override { log->push_back(name + " did disappear"); }
  void didMoveToParentViewController(const std::shared_ptr<ui::ViewController>& parent) override {
    log->push_back(name + (parent ? " joined" : " left"));
  }
};

struct Recorder : ui::ChangeObserver {
  std::vector<ui::Change> changes;
  // Batches are appended in the order they arrive, so changes holds every reported change since
  // the last clear.
  void modelDidChange(const std::vector<ui::Change>& batch) override { changes.insert(changes.end(), batch.begin(), batch.end()); }
  // The longest animation a change of the object's property was reported with; -1 when none was.
  double durationOf(const ui::ModelObject* object, const std::string& property) const {
    double found = -1;
    for (const auto& c : changes)
      if (c.object.lock().get() == object && c.properties.count(property)) found = std::max(found, c.animationDuration);
    return found;
  }
};

class NavigationTest : public testing_support::UITest {
 protected:
  std::vector<std::string> log;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<Logged> make(const std::string& name) { return std::make_shared<Logged>(name, &log); }
  void SetUp() override {
    UITest::SetUp();
    // The change observer is one shared slot; setting it here lets this fixture's recorder see
    // every change the test makes.
    ui::ChangeNotice::shared().setObserver(recorder);
  }
  void TearDown() override {
    // Removed before the base teardown, so the recorder is no longer called once the test has
    // ended.
    ui::ChangeNotice::shared().setObserver({});
    UITest::TearDown();
  }
};

TEST_F(NavigationTest, PushAndPopMoveScreensThroughTheirLifeCycleAndTheBarFollows) {
  auto root = make("root");
  auto nav = NavigationController::initWithRootViewController(root);
  auto window = showInWindow(nav, {400, 600});
  EXPECT_EQ(root->navigationController(), nav);
  // Worked: the 44-point bar leaves 600 − 44 = 556 of the window's height to the root's view.
  EXPECT_EQ(root->view()->frame(), (Rect{{0, 44}, {400, 556}}));  // below the bar; the toolbar starts hidden
  // Cleared so that only the push's callbacks are compared.
  log.clear();

  auto detail = make("detail");
  nav->pushViewController(detail, true);
  // An animated push sends both will-callbacks at once, the old screen's first; the did-callbacks
  // wait for the transition to end.
  EXPECT_EQ(log, (std::vector<std::string>{"root will disappear", "detail will appear animated"}));
  EXPECT_EQ(nav->topViewController(), detail);
  EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "detail");
  EXPECT_TRUE(nav->navigationBar()->showsBackButton());
  // The back button carries the previous screen's title.
  EXPECT_EQ(nav->navigationBar()->backButton()->currentTitle(), "root");
  advance(NavigationController::kTransitionDuration / 2);
  EXPECT_EQ(log.size(), 2u);  // the push is still under way
  advance(NavigationController::kTransitionDuration);
  // When the transition ends, the old screen's view leaves the hierarchy, and the move into the
  // parent is reported after both did-callbacks.
  EXPECT_EQ(log, (std::vector<std::string>{"root will disappear", "detail will appear animated", "root did disappear",
                                           "detail did appear", "detail joined"}));
  EXPECT_EQ(root->view()->superview(), nullptr);
  EXPECT_EQ(detail->view()->superview(), nav->view());

  // The back button pops; the root is never popped.
  log.clear();
  nav->navigationBar()->simulateBackButtonTap();
  advance(NavigationController::kTransitionDuration);
  // Popping reverses the order, and the popped screen reports leaving its parent last.
  EXPECT_EQ(log, (std::vector<std::string>{"detail will disappear", "root will appear animated", "detail did disappear",
                                           "root did appear", "detail left"}));
  EXPECT_EQ(detail->parentViewController(), nullptr);
  EXPECT_FALSE(nav->navigationBar()->showsBackButton());
  // Popping when only the root is left returns null.
  EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr);

  // A push while another is under way finishes the first at once.
  auto a = make("a"), b = make("b");
  nav->pushViewController(a, true);
  nav->pushViewController(b, true);
  // Finishing a's push at once and then starting b's leaves a in the Disappearing state and still
  // in the stack.
  EXPECT_EQ(a->appearanceState(), ui::AppearanceState::Disappearing);
  EXPECT_EQ(a->parentViewController(), nav);
  advance(NavigationController::kTransitionDuration);
  EXPECT_EQ(b->appearanceState(), ui::AppearanceState::Appeared);
  EXPECT_EQ(a->appearanceState(), ui::AppearanceState::Disappeared);
  // popToRoot returns the removed screens in stack order, bottom first.
  EXPECT_EQ(nav->popToRootViewControllerAnimated(false), (std::vector<std::shared_ptr<ui::ViewController>>{a, b}));
  // The root's appearance completes only on the next turn of the run loop, even without animation.
  runTurn();
  EXPECT_EQ(root->appearanceState(), ui::AppearanceState::Appeared);
  EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<ui::ViewController>>{root}));
}

TEST_F(NavigationTest, BarsHideAndShowAnimatedAndTheToolbarShowsTheTopScreensItems) {
  auto root = make("root");
  auto nav = NavigationController::initWithRootViewController(root);
  auto window = showInWindow(nav, {400, 600});
  auto trash = BarButtonItem::initWithBarButtonSystemItem(ui::BarButtonSystemItem::Trash);
  root->setToolbarItems({trash});
  EXPECT_EQ(nav->toolbar()->items(), root->toolbarItems());

  // Cleared so that only the bar changes below are measured.
  recorder->changes.clear();
  nav->setToolbarHidden(false, true);
  nav->setNavigationBarHidden(true, true);
  runTurn();
  EXPECT_FALSE(nav->toolbar()->isHidden());
  EXPECT_TRUE(nav->navigationBar()->isHidden());
  // With the navigation bar hidden and the toolbar shown, the root's view runs from the top of the
  // window down to the toolbar.
  EXPECT_EQ(root->view()->frame(), (Rect{{0, 0}, {400, 600 - ui::Toolbar::kHeight}}));
  // Each bar reported its hidden change with the bar transition duration, which is how the change
  // is animated.
  EXPECT_EQ(recorder->durationOf(nav->toolbar().get(), "hidden"), NavigationController::kBarTransitionDuration);
  EXPECT_EQ(recorder->durationOf(nav->navigationBar().get(), "hidden"), NavigationController::kBarTransitionDuration);

  // A pushed screen brings its own toolbar items; popping brings the old ones back.
  auto detail = make("detail");
  nav->pushViewController(detail, false);
  // The pushed screen has no toolbar items yet, so the toolbar is empty, and it follows once the
  // screen sets some.
  EXPECT_TRUE(nav->toolbar()->items().empty());
  auto done = BarButtonItem::initWithBarButtonSystemItem(ui::BarButtonSystemItem::Done);
  detail->setToolbarItems({done});
  EXPECT_EQ(nav->toolbar()->items(), detail->toolbarItems());
  nav->popViewControllerAnimated(false);
  EXPECT_EQ(nav->toolbar()->items(), root->toolbarItems());
  // Changing the top screen's items updates the toolbar at once.
  root->setToolbarItems({});
  EXPECT_TRUE(nav->toolbar()->items().empty());
}

TEST_F(NavigationTest, TheBarShowsTheTopItemsTitleViewPromptAndItemsAndFollowsTheTraits) {
  auto root = make("root");
  auto nav = NavigationController::initWithRootViewController(root);
  auto window = showInWindow(nav, {400, 600});
  const auto& bar = nav->navigationBar();
  auto item = root->navigationItem();
  auto add = BarButtonItem::initWithBarButtonSystemItem(ui::BarButtonSystemItem::Add);
  auto edit = BarButtonItem::initWithTitle("Select", ui::BarButtonItemStyle::Plain);
  item->setLeftBarButtonItems({add});
  item->setRightBarButtonItems({edit});
  auto titleView = ui::View::initWithFrame({{0, 0}, {120, 30}});
  item->setTitleView(titleView);
  item->setPrompt("Move these documents to a new collection.");
  runTurn();
  // A prompt adds its own strip to the bar's height, and the content starts right below the taller
  // bar.
  EXPECT_EQ(bar->frame().height(), ui::NavigationBar::kHeight + ui::NavigationBar::kPromptHeight);
  EXPECT_EQ(root->view()->frame().minY(), bar->frame().maxY());
  EXPECT_EQ(bar->promptLabel()->text(), "Move these documents to a new collection.");
  EXPECT_TRUE(bar->titleLabel()->isHidden());
  EXPECT_EQ(titleView->superview(), bar);
  // The title view is centred on the bar: half of 400 is 200.
  EXPECT_EQ(titleView->frame().midX(), 200);
  ASSERT_TRUE(add->view() && edit->view());
  // Left items end before the title view and right items begin after it.
  EXPECT_LT(add->view()->frame().maxX(), titleView->frame().minX());
  EXPECT_GT(edit->view()->frame().minX(), titleView->frame().maxX());
  EXPECT_EQ(add->view()->superview(), bar);

  // The item's search field lies under the bar's row and goes with it when hidden.
  auto search = ui::SearchController::initWithSearchResultsController(nullptr);
  // The prompt is cleared so that the search bar sits directly below the bar's row.
  item->setPrompt("");
  item->setSearchController(search);
  runTurn();
  EXPECT_EQ(search->searchBar()->superview(), bar);
  EXPECT_EQ(search->searchBar()->frame(), (Rect{{0, ui::NavigationBar::kHeight}, {400, ui::SearchBar::kHeight}}));
  // The content starts below the bar's row plus the search bar, and moves up when the search bar
  // is hidden.
  EXPECT_EQ(root->view()->frame().minY(), ui::NavigationBar::kHeight + ui::SearchBar::kHeight);
  search->searchBar()->setHidden(true);
  runTurn();
  EXPECT_EQ(root->view()->frame().minY(), ui::NavigationBar::kHeight);

  // Light and dark: the bar's fill and title colour are resolved again when the style changes.
  auto lightFill = bar->backgroundColor();
  window->setOverrideUserInterfaceStyle(ui::UserInterfaceStyle::Dark);
  EXPECT_NE(bar->backgroundColor(), lightFill);
  EXPECT_EQ(bar->titleLabel()->textColor(),
            ui::Color::labelColor().resolvedColorForStyle(ui::UserInterfaceStyle::Dark));
  EXPECT_EQ(nav->toolbar()->backgroundColor(),
            ui::BarAppearance().resolvedBackgroundColor(window->traitCollection()));
  // An explicit standard appearance overrides the default fill; a transparent scroll-edge
  // appearance then makes the fill clear and hides the hairline.
  bar->setStandardAppearance(ui::BarAppearance::withOpaqueBackground());
  EXPECT_EQ(bar->backgroundColor(), ui::Color::blackColor());
  bar->setScrollEdgeAppearance(ui::BarAppearance::withTransparentBackground());
  EXPECT_EQ(bar->backgroundColor(), ui::Color::clearColor());
  EXPECT_TRUE(bar->hairlineView()->isHidden());
}

// A title view that takes the width it is offered (as the reading screen's title and subtitle do).
struct WideTitle : ui::View {
  // Starts with a zero frame, so its width comes only from the bar's layout.
  WideTitle() : View(ui::Rect{}) {}
  // Claims all the width it is offered and keeps its current height.
  ui::Size sizeThatFits(ui::Size size) const override { return {size.width, bounds().height()}; }
};

TEST_F(NavigationTest, ViewsMadeWithoutAWidthGetTheirsFromTheBar) {
  auto root = make("root");
  auto nav = NavigationController::initWithRootViewController(root);
  auto window = showInWindow(nav, {400, 600});
  auto item = root->navigationItem();
  auto control = std::make_shared<ui::SegmentedControl>();
  for (std::size_t i = 0; i < 2; ++i) control->insertSegmentWithTitle("Find", i);
  // Two segments are inserted, yet the control has no width until the bar lays it out.
  ASSERT_EQ(control->frame().width(), 0);
  item->setRightBarButtonItems({BarButtonItem::initWithCustomView(control)});
  auto title = std::make_shared<WideTitle>();
  item->setTitleView(title);
  runTurn();
  // The control is as wide as it fits; the title view fills the room the items leave.
  EXPECT_EQ(control->frame().width(), control->sizeThatFits({}).width);
  EXPECT_GT(control->frame().width(), 60);
  // The right item ends one edge padding short of the bar's right end.
  EXPECT_EQ(control->frame().maxX(), 400 - ui::NavigationBar::kEdgePadding);
  EXPECT_EQ(title->frame().minX(), ui::NavigationBar::kEdgePadding);
  // The title view fills from the left edge padding up to one item spacing before the control.
  EXPECT_EQ(title->frame().maxX(), control->frame().minX() - ui::NavigationBar::kItemSpacing);
}

TEST_F(NavigationTest, AScreenInAPresentedStackDismissesTheStack) {
  auto base = make("base");
  auto window = showInWindow(base);
  auto inner = make("inner");
  auto nav = NavigationController::initWithRootViewController(inner);
  // base presents the navigation controller rather than the inner screen, yet inner still reports
  // base as its presenting controller.
  base->present(nav, false);
  runTurn();
  EXPECT_EQ(inner->presentingViewController(), base);
  EXPECT_EQ(inner->appearanceState(), ui::AppearanceState::Appeared);
  // Dismissing from the inner screen removes the whole presented stack.
  inner->dismiss(false);
  runTurn();
  EXPECT_EQ(base->presentedViewController(), nullptr);
  EXPECT_EQ(inner->appearanceState(), ui::AppearanceState::Disappeared);
}

struct MenuDelegate : ui::EditMenuInteractionDelegate {
  std::vector<std::string> picked;
  std::shared_ptr<ui::Menu> editMenuInteractionMenuForConfiguration(
      ui::EditMenuInteraction&, const ui::EditMenuConfiguration& configuration,
      const std::vector<std::shared_ptr<ui::MenuElement>>&) override {
    // Only the rows configuration gets a menu; for any other identifier nothing is shown.
    if (configuration.identifier != "rows") return nullptr;
    // Each action records its image name, which tells which action was picked.
    auto pick = [this](const std::shared_ptr<ui::Action>& action) { picked.push_back(action->imageName()); };
    // An untitled root holding an inline group of two actions and a titled submenu with one more.
    return ui::Menu::menuWithTitle("", "", "", ui::MenuOptionsNone,
                                   {ui::Menu::menuWithTitle("", "", "", ui::MenuOptionsDisplayInline,
                                                            {ui::Action::actionWithTitle("", "pencil.line", "", pick),
                                                             ui::Action::actionWithTitle("", "trash", "", pick)}),
                                    ui::Menu::menuWithTitle("More", "", "", ui::MenuOptionsNone,
                                                            {ui::Action::actionWithTitle("", "folder", "", pick)})});
  }
  std::optional<Rect> editMenuInteractionTargetRectForConfiguration(ui::EditMenuInteraction&,
                                                                    const ui::EditMenuConfiguration&) override {
    // A fixed target that the presented menu must report unchanged.
    return Rect{{300, 10}, {24, 24}};
  }
};

TEST_F(NavigationTest, AnEditMenuShowsTheDelegatesMenuAtItsTargetAndRunsThePickedAction) {
  auto view = ui::View::initWithFrame({{0, 0}, {400, 400}});
  auto delegate = std::make_shared<MenuDelegate>();
  auto interaction = ui::EditMenuInteraction::initWithDelegate(delegate);
  interaction->presentEditMenuWithConfiguration(ui::EditMenuConfiguration::configurationWithIdentifierSourcePoint("rows", {1, 2}));
  EXPECT_FALSE(interaction->isMenuPresented());  // in no view
  view->addInteraction(interaction);
  EXPECT_EQ(interaction->view(), view);

  interaction->presentEditMenuWithConfiguration(ui::EditMenuConfiguration::configurationWithIdentifierSourcePoint("rows", {1, 2}));
  ASSERT_TRUE(interaction->isMenuPresented());
  EXPECT_EQ(interaction->presentedTargetRect(), (Rect{{300, 10}, {24, 24}}));
  auto shown = interaction->presentedMenu()->shownActions();
  ASSERT_EQ(shown.size(), 2u);  // the inline menu's actions; the submenu stays closed
  // Picking the second shown action runs it, records trash and closes the menu.
  EXPECT_TRUE(interaction->simulatePickAction(shown[1]));
  EXPECT_FALSE(interaction->isMenuPresented());
  EXPECT_EQ(delegate->picked, std::vector<std::string>{"trash"});
  EXPECT_FALSE(interaction->simulatePickAction(shown[0]));  // the menu is gone

  // Another identifier gets no menu; leaving the view closes a shown one.
  interaction->presentEditMenuWithConfiguration(ui::EditMenuConfiguration::configurationWithIdentifierSourcePoint("other", {}));
  EXPECT_FALSE(interaction->isMenuPresented());
  interaction->presentEditMenuWithConfiguration(ui::EditMenuConfiguration::configurationWithIdentifierSourcePoint("rows", {}));
  // Removing the interaction from its view closes the menu presented just before.
  view->removeInteraction(interaction);
  EXPECT_FALSE(interaction->isMenuPresented());
  EXPECT_TRUE(view->interactions().empty());
}

}  // namespace
