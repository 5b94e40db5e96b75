/*
 * Drives view controllers through a window and the shared application. It checks the order of
 * their life-cycle callbacks, presentation and dismissal, where each presentation style places its
 * view, popover placement and adaptation, and how traits and dynamic colours resolve. Every
 * controller logs into the fixture's log, so tests compare exact callback sequences. The did
 * callbacks and completions are checked only after runTurn or advance. Tests that set the shared
 * application's style to dark set it back to light before they end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/elevation.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/support/ui_test.h"

namespace {

using ui::ModalPresentationStyle;
using ui::Rect;

// Writes every life-cycle callback into a shared log, prefixed with the controller's name.
struct Logged : ui::ViewController {
  std::string name;
  std::vector<std::string>* log;
  Logged(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
  void viewDidLoad() override { log->push_back(name + " load"); }
  void viewWillAppear(bool) override { log->push_back(name + " will appear"); }
  void viewDidAppear(bool) override { log->push_back(name + " did appear"); }
  void viewWillDisappear(bool) override { log->push_back(name + " will disappear"); }
  void viewDidDisappear(bool) override { log->push_back(name + " did disappear"); }
  // Logs only when there is a previous collection, so the log holds trait changes and not a
  // controller's first traits.
  void traitCollectionDidChange(const std::optional<ui::TraitCollection>& previous) override {
    if (previous) log->push_back(name + " traits");
  }
};

class ViewControllerTest : public testing_support::UITest {
 protected:
  std::vector<std::string> log;
  // Every controller made here logs into this fixture's log, which tests clear between phases.
  std::shared_ptr<Logged> make(const std::string& name) { return std::make_shared<Logged>(name, &log); }
};

TEST_F(ViewControllerTest, TheRootAndItsChildrenAppearInOrderWithTheirDidsOnALaterTurn) {
  auto root = make("root");
  auto child = make("child");
  root->addChildViewController(child);
  root->view()->addSubview(child->view());
  child->didMoveToParentViewController(root);
  auto window = ui::Window::initWithFrame({{0, 0}, {800, 600}});
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  // Load and will appear come at once, parent before child; the did-appear calls wait for the next
  // turn.
  EXPECT_EQ(log, (std::vector<std::string>{"root load", "child load", "root will appear", "child will appear"}));
  runTurn();
  EXPECT_EQ(log.back(), "child did appear");
  // The root view is sized to fill the whole window.
  EXPECT_EQ(root->view()->frame(), (Rect{{0, 0}, {800, 600}}));
  EXPECT_EQ(window, ui::Application::sharedApplication()->keyWindow());

  // A child added to an appeared parent appears when its view joins the window, and goes with it.
  log.clear();
  auto late = make("late");
  root->addChildViewController(late);
  root->view()->addSubview(late->view());
  late->view()->removeFromSuperview();
  // Here the whole sequence, did appear included, runs with no turn, straight from adding and then
  // removing the view.
  EXPECT_EQ(log, (std::vector<std::string>{"late load", "late will appear", "late did appear", "late will disappear",
                                           "late did disappear"}));
}

TEST_F(ViewControllerTest, PresentingAndDismissingPairTheCallbacksAndRunCompletionsAfterTheTransition) {
  auto root = make("root");
  auto window = showInWindow(root);
  log.clear();
  auto sheet = make("sheet");
  sheet->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
  bool presented = false;
  root->present(sheet, true, [&] { presented = true; });
  // The links between presenter and presented, and the view's window, are set at once, before the
  // animation runs.
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_EQ(sheet->presentingViewController(), root);
  EXPECT_TRUE(sheet->isBeingPresented());
  EXPECT_EQ(sheet->view()->window(), window);
  runTurn();
  EXPECT_FALSE(presented);  // an animated presentation takes its time
  // The completion comes only once 0.3 seconds of the animation have passed.
  advance(0.3);
  EXPECT_TRUE(presented);
  // A full-screen sheet hides its presenter, so root's disappearance is interleaved with the
  // sheet's appearance: both wills first, then both dids.
  EXPECT_EQ(log, (std::vector<std::string>{"sheet load", "sheet will appear", "root will disappear", "sheet did appear",
                                           "root did disappear"}));

  // A second presentation from the same context is refused, as the platform does.
  auto other = make("other");
  root->present(other, false);
  // Refused, so other has no presenter.
  EXPECT_EQ(other->presentingViewController(), nullptr);

  log.clear();
  bool dismissed = false;
  sheet->dismiss(false, [&] { dismissed = true; });  // the presented one asks its presenter
  // Even without animation, the completion waits for the next turn.
  EXPECT_FALSE(dismissed);
  EXPECT_TRUE(sheet->isBeingDismissed());
  runTurn();
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(sheet->view()->window(), nullptr);
  // Dismissal mirrors presentation: the sheet's disappearance is paired with root reappearing.
  EXPECT_EQ(log, (std::vector<std::string>{"sheet will disappear", "root will appear", "sheet did disappear",
                                           "root did appear"}));

  // Asked for while a dismissal runs (a click the desktop takes during the transition), the first
  // presentation comes once the dismissal has ended; a second one asked for meanwhile is refused.
  root->present(sheet, false);
  runTurn();
  root->dismiss(true);
  bool late = false;
  // This request is queued behind the animated dismissal of sheet, and its completion comes with
  // it.
  root->present(other, false, [&] { late = true; });
  // A second request made while one is waiting is dropped.
  root->present(make("third"), false);
  // Until the dismissal animation ends, sheet is still the presented controller.
  EXPECT_EQ(root->presentedViewController(), sheet);
  advance(0.3);
  runTurn();
  // After 0.3 seconds and a turn, the queued other has taken the sheet's place.
  EXPECT_EQ(root->presentedViewController(), other);
  EXPECT_TRUE(late);
  root->dismiss(false);
  runTurn();
  EXPECT_EQ(root->presentedViewController(), nullptr);

  // With nothing to dismiss the completion still runs, on a later turn.
  bool nothing = false;
  root->dismiss(false, [&] { nothing = true; });
  EXPECT_FALSE(nothing);
  runTurn();
  EXPECT_TRUE(nothing);
}

TEST_F(ViewControllerTest, SheetsAndPopoversLeaveThePresenterShownAndDismissingTheBaseTakesTheWholeStack) {
  auto root = make("root");
  auto window = showInWindow(root);
  auto form = make("form");
  form->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
  auto top = make("top");
  top->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
  log.clear();
  root->present(form, false);
  runTurn();
  // The form sheet gets its own 540 by 620 frame rather than the window's size.
  EXPECT_EQ(form->view()->frame(), (Rect{{242, 74}, {540, 620}}));
  form->present(top, false);
  runTurn();
  // Neither a form sheet nor an over-full-screen presentation makes root disappear.
  EXPECT_EQ(std::count(log.begin(), log.end(), "root will disappear"), 0);
  log.clear();
  // Dismissing from root also takes top, which form presented.
  root->dismiss(false);
  runTurn();
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(form->presentedViewController(), nullptr);
  // The upper controller goes first in each phase: both wills from the top down, then both dids.
  EXPECT_EQ(log, (std::vector<std::string>{"top will disappear", "form will disappear", "top did disappear",
                                           "form did disappear"}));
}

TEST_F(ViewControllerTest, CurrentContextPresentsInTheNearestControllerThatDefinesOne) {
  auto root = make("root");
  auto panel = make("panel");
  root->addChildViewController(panel);
  root->view()->addSubview(panel->view());
  panel->view()->setFrame({{100, 50}, {300, 400}});
  // Marks panel as the context that CurrentContext presentations cover.
  panel->setDefinesPresentationContext(true);
  auto inner = make("inner");
  panel->addChildViewController(inner);
  panel->view()->addSubview(inner->view());
  auto window = showInWindow(root);
  auto covering = make("covering");
  covering->setModalPresentationStyle(ModalPresentationStyle::CurrentContext);
  // inner does not define a context, so the search goes up to its parent, panel.
  inner->present(covering, false);
  EXPECT_EQ(covering->presentingViewController(), panel);
  // In window coordinates, the covering view lies exactly over panel's frame.
  EXPECT_EQ(covering->view()->convertRectToView(covering->view()->bounds(), nullptr), (Rect{{100, 50}, {300, 400}}));
  auto full = make("full");
  inner->present(full, false);  // other styles go to the topmost controller
  EXPECT_EQ(full->presentingViewController(), root);
}

// The popover tests set this delegate's answers for each phase and record its calls in events.
struct PopoverDelegate : ui::PresentationControllerDelegate {
  // Returned as the adaptive style. Left empty, the compact width turns the popover full screen,
  // as the first phase shows; None keeps the popover.
  std::optional<ModalPresentationStyle> adaptTo;
  bool allowDismiss = true;
  std::vector<std::string> events;
  std::optional<ModalPresentationStyle> adaptivePresentationStyleForPresentationController(
      ui::PresentationController&, const ui::TraitCollection&) override {
    return adaptTo;
  }
  void prepareForPopoverPresentation(ui::PopoverPresentationController&) override { events.push_back("prepare"); }
  bool presentationControllerShouldDismiss(ui::PresentationController&) override {
    events.push_back("should dismiss");
    return allowDismiss;
  }
  void presentationControllerDidDismiss(ui::PresentationController&) override { events.push_back("did dismiss"); }
};

TEST_F(ViewControllerTest, PopoversPointAtTheirAnchorFromTheFirstSideWithRoom) {
  auto root = make("root");
  auto window = showInWindow(root);
  // The anchor spans x 900 to 944 and y 10 to 54.
  auto anchor = ui::View::initWithFrame({{900, 10}, {44, 44}});
  root->view()->addSubview(anchor);
  struct Case {
    Rect source;
    unsigned permitted;
    unsigned arrow;
    Rect frame;
  };
  // In the second case the anchor's top, at y 10, equals the 10 pt margin, so there is no room
  // above and the height is 0. In the third case the source point (0, 300) in the anchor is (900,
  // 310) in the window, and y 115 centres the 400-tall popover on the source's middle, 315.
  const Case cases[] = {
      // Below a toolbar button near the top right, kept 10 pt inside the window.
      {{{0, 0}, {44, 44}}, ui::PopoverArrowDirectionAny, ui::PopoverArrowDirectionUp, {{694, 67}, {320, 400}}},
      // Only down allowed: above the anchor, shrunk to the room there.
      {{{0, 0}, {44, 44}}, ui::PopoverArrowDirectionDown, ui::PopoverArrowDirectionDown, {{694, 10}, {320, 0}}},
      // Left of a point near the right edge when only sideways arrows are allowed.
      {{{0, 300}, {10, 10}}, ui::PopoverArrowDirectionLeft | ui::PopoverArrowDirectionRight,
       ui::PopoverArrowDirectionRight, {{567, 115}, {320, 400}}},
      // No arrow permitted: centred on the anchor, inside the window.
      {{{0, 0}, {44, 44}}, 0, ui::PopoverArrowDirectionUnknown, {{694, 10}, {320, 400}}},
  };
  // Each case presents a fresh controller and then dismisses it with a turn, so no case sees
  // another case's popover.
  for (const Case& c : cases) {
    auto content = make("content");
    content->setModalPresentationStyle(ModalPresentationStyle::Popover);
    content->setPreferredContentSize({320, 400});
    auto popover = content->popoverPresentationController();
    ASSERT_TRUE(popover);
    popover->setSourceView(anchor);
    popover->setSourceRect(c.source);
    popover->setPermittedArrowDirections(c.permitted);
    root->present(content, false);
    EXPECT_EQ(popover->arrowDirection(), c.arrow) << c.permitted;
    // Frames are compared in window coordinates by converting to a null view.
    EXPECT_EQ(content->view()->convertRectToView(content->view()->bounds(), nullptr), c.frame) << c.permitted;
    root->dismiss(false);
    runTurn();
  }
  EXPECT_EQ(window->subviews().size(), 1u);  // every container went with its popover
}

TEST_F(ViewControllerTest, APopoverAnchoredToABarItemAdaptsInACompactWidthUnlessItsDelegateKeepsIt) {
  auto root = make("root");
  // A window 400 wide has a compact horizontal size class.
  auto window = showInWindow(root, {400, 700});
  auto item = ui::BarButtonItem::initWithTitle("Sort", ui::BarButtonItemStyle::Plain);
  auto itemView = ui::View::initWithFrame({{340, 20}, {44, 30}});
  root->view()->addSubview(itemView);
  item->setView(itemView);
  auto delegate = std::make_shared<PopoverDelegate>();

  auto adapted = make("adapted");
  adapted->setModalPresentationStyle(ModalPresentationStyle::Popover);
  adapted->popoverPresentationController()->setBarButtonItem(item);
  adapted->popoverPresentationController()->setDelegate(delegate);
  root->present(adapted, false);
  // With no answer from the delegate, the popover is shown full screen over the whole window, with
  // no arrow.
  EXPECT_EQ(adapted->presentationController()->shownStyle(), ModalPresentationStyle::FullScreen);
  EXPECT_EQ(adapted->popoverPresentationController()->arrowDirection(), ui::PopoverArrowDirectionUnknown);
  EXPECT_EQ(adapted->view()->frame(), (Rect{{0, 0}, {400, 700}}));
  root->dismiss(false);
  runTurn();

  // None tells the presentation to keep the popover style in the compact width.
  delegate->adaptTo = ModalPresentationStyle::None;
  auto kept = make("kept");
  kept->setModalPresentationStyle(ModalPresentationStyle::Popover);
  kept->popoverPresentationController()->setBarButtonItem(item);
  kept->popoverPresentationController()->setDelegate(delegate);
  root->present(kept, false);
  runTurn();
  EXPECT_EQ(kept->popoverPresentationController()->arrowDirection(), ui::PopoverArrowDirectionUp);
  // Only one "prepare" is recorded across both presentations, so the adapted one never called it.
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"prepare"}));

  // A tap outside the popover dismisses it when the delegate agrees; a tap inside does nothing.
  window->simulateTap(kept->view()->convertPointToView({10, 10}, nullptr));
  // The tap lands inside the popover's view, so the delegate is not asked.
  EXPECT_EQ(root->presentedViewController(), kept);
  delegate->allowDismiss = false;
  window->simulateTap({10, 690});
  // The delegate refuses, so the popover stays; each outside tap logs "should dismiss".
  EXPECT_EQ(root->presentedViewController(), kept);
  delegate->allowDismiss = true;
  window->simulateTap({10, 690});
  runTurn();
  advance(0.3);
  // An allowed outside tap dismisses the popover with animation, finished after a turn and 0.3
  // seconds, and "did dismiss" is recorded last.
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"prepare", "should dismiss", "should dismiss", "did dismiss"}));
}

TEST_F(ViewControllerTest, TraitChangesReachControllersAndResolveDarkColours) {
  auto root = make("root");
  auto child = make("child");
  root->addChildViewController(child);
  root->view()->addSubview(child->view());
  // At 1024 wide, the window's controllers have a regular width.
  auto window = showInWindow(root, {1024, 768});
  log.clear();
  auto label = ui::View::initWithFrame({});
  child->view()->addSubview(label);
  // A plain view added to child's view takes its traits from the hierarchy it joins.
  EXPECT_EQ(label->traitCollection().horizontalSizeClass, ui::UserInterfaceSizeClass::Regular);
  ui::Color background = ui::Color::systemBackgroundColor();
  // The system background is a dynamic colour that resolves to white in the light style.
  EXPECT_EQ(background.resolvedColorWithTraitCollection(label->traitCollection()), ui::Color::whiteColor());

  ui::Application::sharedApplication()->setUserInterfaceStyle(ui::UserInterfaceStyle::Dark);
  // Both controllers hear of the change, parent first; their first traits at setup were not
  // logged.
  EXPECT_EQ(log, (std::vector<std::string>{"root traits", "child traits"}));
  EXPECT_EQ(background.resolvedColorWithTraitCollection(label->traitCollection()), ui::Color::blackColor());
  EXPECT_EQ(ui::Color::labelColor().resolvedColorWithTraitCollection(label->traitCollection()), ui::Color::whiteColor());

  // A controller's own style wins for it and what it holds; the window's for the rest.
  child->setOverrideUserInterfaceStyle(ui::UserInterfaceStyle::Light);
  // label is inside child's view, so child's override reaches it.
  EXPECT_EQ(label->traitCollection().userInterfaceStyle, ui::UserInterfaceStyle::Light);
  window->setOverrideUserInterfaceStyle(ui::UserInterfaceStyle::Light);
  // root is outside child, so its style follows the window's override.
  EXPECT_EQ(root->traitCollection().userInterfaceStyle, ui::UserInterfaceStyle::Light);

  // A narrow window is compact, and its controllers hear of it when it is laid out.
  log.clear();
  // At 500 wide the window is compact, and the controllers learn of it when the window lays out,
  // after the turn.
  window->setFrame({{0, 0}, {500, 768}});
  runTurn();
  EXPECT_EQ(root->traitCollection().horizontalSizeClass, ui::UserInterfaceSizeClass::Compact);
  EXPECT_EQ(log, (std::vector<std::string>{"root traits", "child traits"}));
  ui::Application::sharedApplication()->setUserInterfaceStyle(ui::UserInterfaceStyle::Light);
}

// In the dark style a sheet or popover lies on an elevated level: its system backgrounds are a lighter
// grey than the black window under it; a controller that covers the window stays on the base level.
TEST_F(ViewControllerTest, SheetsAndPopoversShowTheSystemBackgroundsLighterInTheDark) {
  auto root = make("root");
  auto window = showInWindow(root, {1024, 768});
  ui::Application::sharedApplication()->setUserInterfaceStyle(ui::UserInterfaceStyle::Dark);
  // The elevated grey expected on sheets and popovers in the dark style.
  const ui::Color elevated = ui::Color::colorWithRGBA(28 / 255.0, 28 / 255.0, 30 / 255.0);
  struct Case {
    ModalPresentationStyle style;
    ui::Color background;
  };
  // Full screen covers the window and stays on the base level, so its background is black like the
  // window's.
  for (const Case& c : {Case{ModalPresentationStyle::FormSheet, elevated}, Case{ModalPresentationStyle::PageSheet, elevated},
                        Case{ModalPresentationStyle::Popover, elevated},
                        Case{ModalPresentationStyle::FullScreen, ui::Color::blackColor()}}) {
    auto shown = make("shown");
    auto child = make("child");
    shown->addChildViewController(child);
    shown->view()->addSubview(child->view());
    shown->setModalPresentationStyle(c.style);
    // When the style gives a popover controller, it gets root's view as its source.
    if (auto popover = shown->popoverPresentationController()) popover->setSourceView(root->view());
    root->present(shown, false);
    runTurn();
    auto inside = ui::View::initWithFrame({});
    // The view sits two levels inside the presented controller, so the check covers nested views
    // too.
    child->view()->addSubview(inside);
    for (const auto& background : {ui::Color::systemBackgroundColor(), ui::Color::systemGroupedBackgroundColor()})
      EXPECT_EQ(ui::resolvedColorInView(background, *inside), c.background) << "shown as " << static_cast<int>(c.style);
    // The label colour is white on both levels.
    EXPECT_EQ(ui::resolvedColorInView(ui::Color::labelColor(), *inside), ui::Color::whiteColor());
    // While the sheet is up, the presenter's own view stays on the base level and resolves to
    // black.
    EXPECT_EQ(ui::resolvedColorInView(ui::Color::systemBackgroundColor(), *root->view()), ui::Color::blackColor());
    root->dismiss(false);
    runTurn();
  }
  ui::Application::sharedApplication()->setUserInterfaceStyle(ui::UserInterfaceStyle::Light);
}

TEST_F(ViewControllerTest, TitleGoesToTheNavigationItemAndTheEditItemTogglesEditing) {
  auto controller = ui::ViewController::init();
  controller->setTitle("Notes");
  EXPECT_EQ(controller->navigationItem()->title(), "Notes");
  // The edit item toggles editing on each tap and changes its title to match.
  auto edit = controller->editButtonItem();
  EXPECT_EQ(edit->title(), "Edit");
  edit->simulateTap();
  EXPECT_TRUE(controller->isEditing());
  EXPECT_EQ(edit->title(), "Done");
}

}  // namespace
