/*
 * Checks that a PrintInteractionController takes one print request at a time and ends each one
 * through its completion handler once. Outcome counts handler calls and keeps the last result. The
 * fixture supplies the controller, a bar button item to present from and a 300 × 400 page view to
 * print.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/ui/bar_button_item.h"
#include "platform/ui/print_interaction_controller.h"
#include "platform/ui/view.h"
#include "tests/support/ui_test.h"

namespace {

struct Outcome {
  int calls = 0;
  bool completed = false;
  std::optional<base::Error> error;
  // The handler captures this Outcome, which must stay alive for as long as the controller may
  // call it.
  ui::PrintInteractionController::CompletionHandler handler() {
    return [this](ui::PrintInteractionController&, bool done, const std::optional<base::Error>& e) {
      ++calls;
      completed = done;
      error = e;
    };
  }
};

class PrintTest : public testing_support::UITest {
 protected:
  std::shared_ptr<ui::PrintInteractionController> printer = std::make_shared<ui::PrintInteractionController>();
  std::shared_ptr<ui::BarButtonItem> item = ui::BarButtonItem::initWithTitle("Print", ui::BarButtonItemStyle::Plain);
  std::shared_ptr<ui::View> page = ui::View::initWithFrame(ui::Rect::make(0, 0, 300, 400));
};

}  // namespace

TEST_F(PrintTest, ARequestRunsOnceAndEndsWithItsCompletion) {
  Outcome outcome;
  // Without a print formatter there is nothing to print, so the request is refused.
  EXPECT_FALSE(printer->presentFromBarButtonItem(item, true, outcome.handler()));  // nothing to print
  printer->setPrintFormatter(std::make_shared<ui::ViewPrintFormatter>(page));

  int presentedChanges = 0;
  // Counts changes of presented; showing one request and then ending it gives 2.
  auto watch = printer->observe("presented", [&] { ++presentedChanges; });
  ASSERT_TRUE(printer->presentFromBarButtonItem(item, true, outcome.handler()));
  EXPECT_TRUE(printer->isPresented());
  EXPECT_EQ(printer->barButtonItem(), item);
  EXPECT_EQ(printer->printFormatter()->view(), page);
  Outcome second;
  // A second request while one is shown is refused and never calls its handler.
  EXPECT_FALSE(printer->presentFromRectInView(ui::Rect::make(0, 0, 10, 10), page, true, second.handler()));

  base::Error failure{"PrintErrorDomain", 3, {{base::kLocalizedDescriptionKey, "The printer is out of paper."}}};
  // A failed finish passes completed as false, along with the error, to the first handler.
  printer->finish(false, failure);
  printer->finish(true);  // nothing under way: no second completion
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.completed);
  EXPECT_EQ(outcome.error->localizedDescription(), "The printer is out of paper.");
  EXPECT_EQ(second.calls, 0);
  EXPECT_EQ(presentedChanges, 2);

  // From a rectangle, and withdrawn: cancelled without an error.
  ASSERT_TRUE(printer->presentFromRectInView(ui::Rect::make(5, 5, 10, 10), page, false, second.handler()));
  // Presenting from a rectangle clears the bar button item left by the previous request.
  EXPECT_FALSE(printer->barButtonItem());
  EXPECT_EQ(printer->sourceView(), page);
  // Dismissing ends the request as not completed and without an error.
  printer->dismissAnimated(true);
  EXPECT_EQ(second.calls, 1);
  EXPECT_FALSE(second.completed);
  EXPECT_FALSE(second.error);
  EXPECT_FALSE(printer->isPresented());
}
