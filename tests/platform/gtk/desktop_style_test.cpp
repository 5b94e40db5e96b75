// The desktop prefers the dark appearance (libadwaita's debugging switch stands in for the desktop's
// setting, read once per process: this program is alone in setting it).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dispatch/run_loop.h"
#include "platform/gtk/application.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "tests/support/child_process.h"

namespace {

[[maybe_unused]] const bool kDesktopIsDark = ::setenv("ADW_DEBUG_COLOR_SCHEME", "prefer-dark", 1) == 0;

TEST(DesktopStyle, TheDesktopsAppearanceIsTheApplicationsAndAWindowMayForceTheOther) {
  gtk::Application app;
  auto application = ui::Application::sharedApplication();
  EXPECT_EQ(application->userInterfaceStyle(), ui::UserInterfaceStyle::Dark);
  auto window = ui::Window::initWithFrame({{0, 0}, {320, 240}});
  window->makeKeyAndVisible();
  EXPECT_EQ(window->traitCollection().userInterfaceStyle, ui::UserInterfaceStyle::Dark);
  window->setOverrideUserInterfaceStyle(ui::UserInterfaceStyle::Light);
  ASSERT_TRUE(testing_support::waitFor([&] { return app.presenter()->windowState(*window).has_value(); }, 30));
  EXPECT_EQ(app.presenter()->windowState(*window)->detail, "light");
  EXPECT_EQ(application->userInterfaceStyle(), ui::UserInterfaceStyle::Dark);  // still the desktop's
  window->setOverrideUserInterfaceStyle(ui::UserInterfaceStyle::Unspecified);
  dispatch::RunLoop::main().runFor(0);
  EXPECT_EQ(app.presenter()->windowState(*window)->detail, "dark");
  EXPECT_EQ(application->userInterfaceStyle(), ui::UserInterfaceStyle::Dark);
}

}  // namespace
