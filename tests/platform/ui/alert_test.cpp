/*
 * Tests AlertController presented from a root view controller in a 1024 by 768 window. The cases
 * cover button order and colour, taps by title or on the button itself, an alert without actions,
 * action sheets as popovers in a wide window and over full screen in a narrow one, and a handler
 * outliving the caller's reference. AlertTest::record builds handlers that append a name to log,
 * so each test checks which handlers ran and in what order. Animated steps are followed by
 * advance(0.3) and non-animated ones by runTurn before their outcome is checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/presentation_controller.h"
#include "tests/support/ui_test.h"

namespace {

using ui::AlertAction;
using ui::AlertActionStyle;
using ui::AlertController;
using ui::AlertControllerStyle;

class AlertTest : public testing_support::UITest {
 protected:
  std::shared_ptr<ui::ViewController> root = ui::ViewController::init();
  std::shared_ptr<ui::Window> window;
  std::vector<std::string> log;
  void SetUp() override {
    UITest::SetUp();
    window = showInWindow(root, {1024, 768});
  }
  AlertAction::Handler record(std::string name) {
    // Captures this and a copy of name, so the handler is only valid while the fixture lives.
    return [this, name](const std::shared_ptr<AlertAction>&) { log.push_back(name); };
  }
};

TEST_F(AlertTest, TappingAnActionByTitleDismissesFirstAndThenRunsItsHandler) {
  auto alert = AlertController::alertControllerWithTitle("Document Exists", "It is there.", AlertControllerStyle::Alert);
  alert->addAction(AlertAction::actionWithTitle("Replace", AlertActionStyle::Destructive, record("replace")));
  alert->addAction(AlertAction::actionWithTitle("Dismiss", AlertActionStyle::Cancel, record("dismiss")));
  EXPECT_FALSE(alert->simulateTapActionWithTitle("Replace"));  // not shown yet
  root->present(alert, true);
  advance(0.3);
  // Two actions of an alert sit side by side, cancel first.
  ASSERT_EQ(alert->actionButtons().size(), 2u);
  EXPECT_EQ(alert->actionButtons()[0]->currentTitle(), "Dismiss");
  // The second button, Replace, is destructive and shows in system red.
  EXPECT_EQ(alert->actionButtons()[1]->currentTitleColor(), ui::Color::systemRedColor());
  EXPECT_FALSE(alert->simulateTapActionWithTitle("Nope"));
  ASSERT_TRUE(alert->simulateTapActionWithTitle("Replace"));
  EXPECT_FALSE(alert->simulateTapActionWithTitle("Dismiss"));  // one pick per presentation
  // The handler hasn't run yet: it waits until the dismissal ends.
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(root->presentedViewController(), alert);
  advance(0.3);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"replace"}));

  // The buttons the presenter shows do the same.
  root->present(alert, false);
  runTurn();
  // Converting to the nullptr view gives window coordinates; point (10, 10) of the first button
  // hits Dismiss.
  window->simulateTap(alert->actionButtons()[0]->convertPointToView({10, 10}, nullptr));
  advance(0.3);
  EXPECT_EQ(log, (std::vector<std::string>{"replace", "dismiss"}));
  // Adding a second cancel action throws.
  EXPECT_THROW(alert->addAction(AlertAction::actionWithTitle("Cancel", AlertActionStyle::Cancel)), base::Exception);
}

TEST_F(AlertTest, AnAlertWithoutActionsHasNoButtonsButCanBeDismissedByTheProgram) {
  auto alert = AlertController::alertControllerWithTitle("Working", "", AlertControllerStyle::Alert);
  root->present(alert, false);
  runTurn();
  EXPECT_TRUE(alert->actionButtons().empty());
  window->simulateTap({5, 5});  // the dimmed window around an alert does not dismiss it
  runTurn();
  EXPECT_EQ(root->presentedViewController(), alert);
  bool done = false;
  alert->dismiss(false, [&] { done = true; });
  runTurn();
  EXPECT_TRUE(done);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(AlertTest, ASheetIsAPopoverFromItsAnchorThatCancelsOnATapOutsideAndASheetInANarrowWindowIsNot) {
  auto anchor = ui::View::initWithFrame({{500, 700}, {40, 40}});
  root->view()->addSubview(anchor);
  auto sheet = AlertController::alertControllerWithTitle("Sort By", "", AlertControllerStyle::ActionSheet);
  sheet->addAction(AlertAction::actionWithTitle("Cancel", AlertActionStyle::Cancel, record("cancel")));
  sheet->addAction(AlertAction::actionWithTitle("Date", AlertActionStyle::Default, record("date")));
  sheet->popoverPresentationController()->setSourceView(anchor);
  sheet->popoverPresentationController()->setSourceRect(anchor->bounds());
  root->present(sheet, false);
  runTurn();
  EXPECT_EQ(sheet->popoverPresentationController()->arrowDirection(), ui::PopoverArrowDirectionDown);
  EXPECT_EQ(sheet->actionButtons().back()->currentTitle(), "Cancel");  // a sheet's cancel comes last
  // A 21 pt title line, its padding and two buttons.
  EXPECT_EQ(sheet->view()->bounds().size, (ui::Size{AlertController::kSheetWidth, 21 + 2 * 16 + 2 * 44}));
  window->simulateTap({10, 10});
  advance(0.3);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"cancel"}));

  // In a compact width the sheet covers the window over the screen below and sits at its bottom.
  window->setFrame({{0, 0}, {400, 768}});
  runTurn();
  root->present(sheet, false);
  runTurn();
  EXPECT_EQ(sheet->presentationController()->shownStyle(), ui::ModalPresentationStyle::OverFullScreen);
  // The bottom button ends 8 points above the window's bottom, at 760.
  EXPECT_EQ(sheet->actionButtons().back()->frame().maxY(), 768 - 8);
  window->simulateTap({10, 10});  // not a popover: an outside tap does nothing
  runTurn();
  EXPECT_EQ(root->presentedViewController(), sheet);
}

TEST_F(AlertTest, AnActionHandlerStillRunsAfterTheCallerLetTheAlertGo) {
  std::weak_ptr<AlertController> weak;
  {
    auto alert = AlertController::alertControllerWithTitle("Delete?", "", AlertControllerStyle::Alert);
    alert->addAction(AlertAction::actionWithTitle("Delete", AlertActionStyle::Destructive, record("delete")));
    root->present(alert, false);
    runTurn();
    weak = alert;
  }
  ASSERT_TRUE(weak.lock());  // the presenter holds it while shown
  weak.lock()->simulateTapActionWithTitle("Delete");
  advance(0.3);
  EXPECT_EQ(log, (std::vector<std::string>{"delete"}));
  // Once dismissed, nothing holds the alert, so the weak pointer expires.
  EXPECT_FALSE(weak.lock());
}

}  // namespace
