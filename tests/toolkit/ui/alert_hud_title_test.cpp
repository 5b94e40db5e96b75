/*
 * Tests for three toolkit UI pieces: an alert wrapper around the platform alert controller, the
 * shared HUD window, and a two-line navigation title view. The fixture shows a bare root
 * controller in a 1024 by 768 window; alerts and sheets are presented from it, and the HUD is laid
 * above it. advance(0.3) lets each presentation or dismissal animation finish before state is
 * read. The HUD is a shared instance, so TearDown dismisses it to keep one test's HUD window from
 * reaching the next.
 */
#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/visual_effect_view.h"
#include "tests/support/ui_test.h"
#include "toolkit/ui/wpj_alert_controller.h"
#include "toolkit/ui/wpj_hud.h"
#include "toolkit/ui/wpj_navigation_item_title_view.h"

namespace {

using ui::Rect;

class AlertHudTitleTest : public testing_support::UITest {
 protected:
  std::shared_ptr<ui::ViewController> root = ui::ViewController::init();
  std::shared_ptr<ui::Window> window;
  void SetUp() override {
    UITest::SetUp();
    window = showInWindow(root, {1024, 768});
  }
  void TearDown() override {
    // sharedHud outlives each test, so any window it left showing is cleared before the base
    // teardown.
    WPJHud::sharedHud().dismiss();
    UITest::TearDown();
  }
};

// Without a cancel title the alert has no actions or buttons, so it stays up until the program
// calls dismiss.
TEST_F(AlertHudTitleTest, AnAlertWithoutACancelTitleHasNoButtonsAndIsDismissedByTheProgram) {
  auto alert = WPJAlertController::showAlertWithTitleMessageCancelTitleInViewController("Working", "Please wait",
                                                                                       std::nullopt, root);
  advance(0.3);
  EXPECT_EQ(root->presentedViewController(), alert->alertController());
  EXPECT_TRUE(alert->alertController()->actions().empty());
  EXPECT_TRUE(alert->alertController()->actionButtons().empty());
  alert->dismiss();
  advance(0.3);
  EXPECT_EQ(root->presentedViewController(), nullptr);

  auto withCancel = WPJAlertController::showAlertWithTitleMessageCancelTitleInViewController("Error Occurred", "x",
                                                                                           "Dismiss", root);
  advance(0.3);
  // A cancel title adds exactly one action, with the Cancel style.
  ASSERT_EQ(withCancel->alertController()->actions().size(), 1u);
  EXPECT_EQ(withCancel->alertController()->actions()[0]->style(), ui::AlertActionStyle::Cancel);
}

// The platform alert's action hands the wrapper to the callback only while something else still
// holds the wrapper. The first tap sees it, and the second, made after the wrapper went out of
// scope, gets null.
TEST_F(AlertHudTitleTest, ACallbackGetsTheWrapperOnlyWhileTheCallerKeepsIt) {
  std::vector<bool> hadWrapper;
  auto record = [&](const std::shared_ptr<WPJAlertController>& wrapper, const std::shared_ptr<ui::AlertAction>& action) {
    hadWrapper.push_back(wrapper != nullptr);
    EXPECT_EQ(action->title(), "OK");
  };
  auto kept = WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle::Alert, "Kept", "");
  kept->addActionWithTitleBlock("OK", record);
  kept->showAlertFromViewController(root);
  advance(0.3);
  kept->alertController()->simulateTapActionWithTitle("OK");
  advance(0.3);

  // Kept outside the scope so the platform alert can still be tapped after its wrapper is gone.
  std::shared_ptr<ui::AlertController> platformAlert;
  {
    auto released = WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle::Alert, "Released", "");
    released->addActionWithTitleBlock("OK", record);
    released->showAlertFromViewController(root);
    platformAlert = released->alertController();
  }
  advance(0.3);
  platformAlert->simulateTapActionWithTitle("OK");
  advance(0.3);
  EXPECT_EQ(hadWrapper, (std::vector<bool>{true, false}));
}

// The arrow follows the anchor's place in the 768-point-high window. A bar item at y 20 gets an Up
// arrow; a rectangle at y 740, near the bottom, gets a Down arrow.
TEST_F(AlertHudTitleTest, ASheetAnchorsToABarItemOrARectangle) {
  auto item = ui::BarButtonItem::initWithTitle("More", ui::BarButtonItemStyle::Plain);
  auto itemView = ui::View::initWithFrame({{900, 20}, {44, 30}});
  root->view()->addSubview(itemView);
  item->setView(itemView);
  auto sheet = WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle::ActionSheet, "", "");
  sheet->addCancelActionWithTitleBlock("Cancel", nullptr);
  sheet->showWithBarButtonItemFromViewController(item, root);
  EXPECT_EQ(sheet->alertController()->popoverPresentationController()->arrowDirection(), ui::PopoverArrowDirectionUp);
  sheet->dismiss();
  advance(0.3);
  auto fromRect = WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle::ActionSheet, "", "");
  fromRect->showWithSourceViewSourceRectFromViewController(root->view(), {{500, 740}, {10, 10}}, root);
  EXPECT_EQ(fromRect->alertController()->popoverPresentationController()->arrowDirection(),
            ui::PopoverArrowDirectionDown);
}

// Showing the HUD twice must not stack two windows. Exactly one visible window at alert level is
// expected, and it must be the last window and the key one.
TEST_F(AlertHudTitleTest, ShowingTheHudTwiceLeavesOneKeyWindowAboveTheOthers) {
  auto& hud = WPJHud::sharedHud();
  hud.showAboveWindow(window);
  hud.showAboveWindow(window);
  runTurn();
  int hudWindows = 0;
  for (const auto& w : ui::Application::sharedApplication()->windows()) {
    if (w->windowLevel() == ui::Window::kLevelAlert && !w->isHidden()) ++hudWindows;
  }
  EXPECT_EQ(hudWindows, 1);
  ASSERT_TRUE(hud.window());
  EXPECT_EQ(ui::Application::sharedApplication()->windows().back(), hud.window());
  EXPECT_TRUE(hud.window()->isKeyWindow());
  EXPECT_FALSE(window->isKeyWindow());
  // The HUD window copies the frame of the window it covers.
  EXPECT_EQ(hud.window()->frame(), window->frame());
  // The blurred square sits in the middle and the backdrop takes every touch.
  auto view = hud.window()->rootViewController()->view();
  auto square = view->subviews().front();
  // The 96-point square is centred in 1024 by 768: (1024 − 96) / 2 = 464 and (768 − 96) / 2 = 336.
  EXPECT_EQ(square->frame(), (Rect{{464, 336}, {96, 96}}));
  EXPECT_EQ(square->layer().cornerRadius, 20);
  // A point far from the square, at (5, 5), still hits the root view, so touches never fall
  // through to the window below.
  EXPECT_EQ(hud.window()->hitTest({5, 5}), view);
  hud.dismiss();
  // A second dismiss on an already dismissed HUD must be harmless.
  hud.dismiss();
  EXPECT_FALSE(hud.window());
  EXPECT_TRUE(window->isKeyWindow());  // the window below takes the keyboard back
}

// Each case fixes the bar height, the detail text and the expected fonts and frames. A 44-point
// bar uses 13 and 11 point fonts; 32 and 26 point bars use 11 and 9.
TEST_F(AlertHudTitleTest, TheTitleViewCentresItsLinesWithTheFontsOfItsBarsHeight) {
  struct Case {
    double barHeight;
    std::string detail;
    double titleSize, detailSize;
    Rect title, detailFrame;
  };
  // Fixed metrics: a line is the point size plus 0.3 of it below the baseline.
  const Case cases[] = {
      {44, "Book", 13, 11, {{0, 7}, {200, 17}}, {{0, 24}, {200, 15}}},
      {44, "", 13, 11, {{0, 14}, {200, 17}}, {{0, 31}, {200, 0}}},
      {32, "Book", 11, 9, {{0, 3}, {200, 15}}, {{0, 18}, {200, 12}}},
      {26, "Book", 11, 9, {{0, 0}, {200, 15}}, {{0, 13}, {200, 12}}},  // the detail kept 2 pt above the bottom
  };
  // Heights follow the metric above, rounded up: 13 × 1.3 = 16.9 gives 17, 11 × 1.3 = 14.3 gives
  // 15, and 9 × 1.3 = 11.7 gives 12. An empty detail gets a zero-height frame just below the
  // title.
  for (const auto& c : cases) {
    auto bar = ui::View::initWithFrame({{0, 0}, {400, c.barHeight}});
    auto title = WPJNavigationItemTitleView::initWithFrame({{100, 0}, {200, 0}});
    bar->addSubview(title);
    title->textLabel()->setText("Chapter");
    title->detailTextLabel()->setText(c.detail);
    title->layoutIfNeeded();
    // The title view takes its bar's height and keeps its own 200-point width.
    EXPECT_EQ(title->frame().size, (ui::Size{200, c.barHeight}));
    EXPECT_EQ(title->textLabel()->font()->pointSize(), c.titleSize) << c.barHeight;
    EXPECT_EQ(title->detailTextLabel()->font()->pointSize(), c.detailSize) << c.barHeight;
    EXPECT_EQ(title->textLabel()->frame(), c.title) << c.barHeight << c.detail;
    EXPECT_EQ(title->detailTextLabel()->frame(), c.detailFrame) << c.barHeight << c.detail;
    EXPECT_EQ(bar->hitTest({200, 10}), bar);  // the title never takes the touch
    // nor one beside it, which is the item's there, below the title.
    auto item = ui::View::initWithFrame({{320, 0}, {60, c.barHeight}});
    // Index 0 places the item beneath the title in the subview order.
    bar->insertSubviewAtIndex(item, 0);
    EXPECT_EQ(bar->hitTest({350, 10}), item);
    EXPECT_EQ(title->hitTest({100, 200}), nullptr);  // nor answers for a point below the bar
  }
  // With no bar above it, a title view with text takes a height of 32 and keeps its width.
  auto alone = WPJNavigationItemTitleView::initWithFrame({{0, 0}, {120, 0}});
  alone->textLabel()->setText("Alone");
  EXPECT_EQ(alone->frame().size, (ui::Size{120, 32}));
}

}  // namespace
