/*
 * A gtest fixture for interface tests. `SetUp` puts the main run loop on a virtual clock, installs
 * fixed text metrics, and sets the light style, a large content size and animations on. `TearDown`
 * runs the loop's pending work once more and then removes the measurer. The helpers either drain
 * the work that is ready now or move the clock forward.
 */
#include "tests/support/ui_test.h"

#include "platform/dispatch/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/text_measurer.h"

namespace testing_support {

void UITest::SetUp() {
  dispatch::RunLoop::main().useVirtualClockForTesting();
  ui::TextMeasurer::setCurrent(std::make_shared<ui::FixedTextMeasurer>());
  ui::setAnimationsEnabled(true);
  auto app = ui::Application::sharedApplication();
  app->setUserInterfaceStyle(ui::UserInterfaceStyle::Light);
  app->setPreferredContentSizeCategory(ui::ContentSizeCategory::Large);
}

void UITest::TearDown() {
  // Let pending completions run while the test's objects may still be alive, then start clean.
  dispatch::RunLoop::main().runFor(0);
  ui::TextMeasurer::setCurrent(nullptr);
}

// One loop turn lets queued layout and appearance work settle before the window is returned. The
// caller keeps the window alive.
std::shared_ptr<ui::Window> UITest::showInWindow(const std::shared_ptr<ui::ViewController>& root, ui::Size size) {
  auto window = ui::Window::initWithFrame({{0, 0}, size});
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  runTurn();
  return window;
}

// `runFor(0)` runs the work that is due without moving the virtual clock.
void UITest::runTurn() { dispatch::RunLoop::main().runFor(0); }

void UITest::advance(double seconds) { dispatch::RunLoop::main().advance(seconds); }

}  // namespace testing_support
