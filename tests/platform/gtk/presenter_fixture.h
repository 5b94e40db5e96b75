/*
 * Builds a 640x480 window whose content view holds one view of each mirrored UI class, shows it
 * through the application's GTK presenter, and waits until the presenter reports the window
 * visible. Tests read back what GTK shows through the presenter's state queries. The helpers here
 * return an empty state instead of failing when nothing is shown, so a missing widget makes a
 * comparison fail rather than crash. PresentingTest then moves that content under a root view
 * controller so tests can present from it, which is why its SetUp calls the base SetUp first.
 */
#pragma once
// A window with one view of every mirrored class, shown through the program's presenter on the
// test's own display.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/dispatch/run_loop.h"
#include "platform/gtk/application.h"
#include "platform/gtk/presenter.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/progress_view.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/slider.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "platform/web/navigation.h"
#include "platform/web/web_view.h"
#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/ui_test.h"

namespace presenter_testing {

using dispatch::RunLoop;
using ui::Rect;

using testing_support::kDeadline;

// Every wait in these tests goes through here, so they all share the one limit, kDeadline; the
// answer is what testing_support::waitFor returns.
inline bool eventually(const std::function<bool()>& condition) {
  return testing_support::waitFor(condition, kDeadline);
}

// How much of a rectangle of the window's picture is in the colour (within a tolerance), 0 to 1.
inline double shareInColour(const std::string& png, ui::Rect rect, const ui::Color& colour) {
  // An unreadable file gives -1, which keeps it apart from the 0 of a rectangle with no pixels in
  // the picture.
  auto picture = ui::Image::imageWithContentsOfFile(png);
  if (!picture) return -1;
  int width = picture->pixelWidth(), height = picture->pixelHeight();
  const auto& pixels = picture->pixels();  // RGBA, top row first
  int matching = 0, all = 0;
  // The rectangle's edges are truncated to whole pixels, and rows and columns past the picture's
  // size are skipped, so only pixels inside the picture count towards all.
  for (int y = static_cast<int>(rect.minY()); y < static_cast<int>(rect.maxY()) && y < height; ++y) {
    for (int x = static_cast<int>(rect.minX()); x < static_cast<int>(rect.maxX()) && x < width; ++x, ++all) {
      // Four bytes per pixel, row after row: in a 640-wide picture, pixel (2, 1) starts at byte (1
      // * 640 + 2) * 4 = 2568.
      const std::uint8_t* p = &pixels[static_cast<std::size_t>((y * width + x) * 4)];
      // Each of red, green and blue must be within 0.2 of the colour's 0-to-1 component, and alpha
      // is ignored; for white, that means every channel is above 204.
      if (std::abs(p[0] / 255.0 - colour.red) < 0.2 && std::abs(p[1] / 255.0 - colour.green) < 0.2 &&
          std::abs(p[2] / 255.0 - colour.blue) < 0.2)
        ++matching;
    }
  }
  // Guards the division when the rectangle covers no pixel of the picture.
  return all ? static_cast<double>(matching) / all : 0;
}

// loadPage clears finished before each load, so only the navigation it starts can set it.
struct LoadWatcher : web::NavigationDelegate {
  bool finished = false;
  void didFinishNavigation(web::WebView&) override { finished = true; }
};

// A window with one view of every mirrored class, shown through the program's presenter.
class PresenterTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so app must come before presenter, which binds to the
  // presenter app owns, and before every view.
  gtk::Application app;
  gtk::Presenter& presenter = *app.presenter();
  // The window and content have the same frame at the origin, so a point in content is the same
  // point in the window.
  std::shared_ptr<ui::Window> window = ui::Window::initWithFrame({{0, 0}, {640, 480}});
  std::shared_ptr<ui::View> content = ui::View::initWithFrame({{0, 0}, {640, 480}});
  std::shared_ptr<ui::Label> label = ui::Label::initWithFrame({{10, 10}, {200, 30}});
  std::shared_ptr<ui::Button> button = ui::Button::buttonWithType(ui::ButtonType::System);
  std::shared_ptr<ui::Switch> toggle = std::make_shared<ui::Switch>(Rect{{10, 50}, {}});
  std::shared_ptr<ui::SegmentedControl> segments = ui::SegmentedControl::initWithItems({"One", "Two", "Three"});
  std::shared_ptr<ui::TextField> field = std::make_shared<ui::TextField>(Rect{{10, 130}, {200, 34}});
  std::shared_ptr<ui::TextView> notes = std::make_shared<ui::TextView>(Rect{{220, 130}, {200, 80}});
  std::shared_ptr<ui::ActivityIndicator> spinner =
      ui::ActivityIndicator::initWithStyle(ui::ActivityIndicatorStyle::Medium);
  std::shared_ptr<ui::ImageView> picture = ui::ImageView::initWithImage(ui::Image::systemImageNamed("bookmark"));
  std::shared_ptr<ui::Slider> slider = ui::Slider::initWithFrame({{10, 220}, {200, 31}});
  std::shared_ptr<ui::ProgressView> progress = std::make_shared<ui::ProgressView>(Rect{{10, 260}, {200, 4}});
  // The page fills the bottom 180 points (y 300 to 480), below the other views, so none of them
  // overlaps it.
  std::shared_ptr<web::WebView> page = web::WebView::initWithFrame({{0, 300}, {640, 180}});
  std::shared_ptr<LoadWatcher> pageLoads = std::make_shared<LoadWatcher>();

  void SetUp() override {
    label->setText("Chapter 1");
    button->setTitle("Next");
    button->setFrame({{220, 10}, {80, 30}});
    // Keeps the control's own size and only moves it, as does the spinner's line below.
    segments->setFrame({{10, 90}, segments->frame().size});
    spinner->setFrame({{220, 50}, spinner->frame().size});
    // Leaves the stopped spinner shown, so its widget stays visible for the tests to read.
    spinner->setHidesWhenStopped(false);
    picture->setFrame({{310, 10}, {24, 24}});
    window->addSubview(content);
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             label, button, toggle, segments, field, notes, spinner, picture, slider, progress, page}) {
      content->addSubview(v);
    }
    window->makeKeyAndVisible();
    // A failed ASSERT here ends SetUp, and GoogleTest then skips the test body.
    ASSERT_TRUE(eventually([&] { return mapped(*window); })) << "the window was not shown";
  }

  // Shows the HTML in the fixture's page; whether it loaded.
  bool loadPage(const std::string& html) {
    // Cleared before the delegate is set and the load starts, so a finish from an earlier load
    // cannot satisfy the wait.
    pageLoads->finished = false;
    page->setNavigationDelegate(pageLoads);
    page->loadHTMLStringBaseURL(html, *base::URL::URLWithString("about:blank"));
    return eventually([&] { return pageLoads->finished; });
  }
  bool mapped(const ui::Window& w) {
    auto state = presenter.windowState(w);
    return state && state->visible;
  }
  // A view with no widget gives a default WidgetState instead of an empty optional.
  gtk::Presenter::WidgetState state(const ui::View& v) {
    return presenter.widgetState(v).value_or(gtk::Presenter::WidgetState{});
  }
  // Where a point of the view is on the display, once GTK has laid it out; fails the test when it is
  // not shown.
  gtk::Presenter::NativePoint at(const ui::View& view, ui::Point point) {
    std::optional<gtk::Presenter::NativePoint> native;
    // Waits for GTK's frame to match the model's first, so the display point is not taken from an
    // older layout; failures here are EXPECTs, so the test goes on with a default NativePoint.
    EXPECT_TRUE(eventually([&] { return state(view).frame == view.frame(); }));
    EXPECT_TRUE(eventually([&] { return (native = presenter.nativePoint(view, point)).has_value(); }));
    return native.value_or(gtk::Presenter::NativePoint{});
  }
};

// The fixture's views under a root controller that presents.
class PresentingTest : public PresenterTest {
 protected:
  std::shared_ptr<ui::ViewController> root = ui::ViewController::init();

  void SetUp() override {
    PresenterTest::SetUp();
    // Leaves the window and goes into the root's view; the turn of the run loop lets the presenter
    // take in the move before the test starts.
    content->removeFromSuperview();
    root->view()->addSubview(content);
    window->setRootViewController(root);
    RunLoop::main().runFor(0);
  }

  // A controller still being dismissed counts as presented, so both conditions must hold.
  bool dismissed() { return !root->presentedViewController() && !root->isBeingDismissed(); }
  // Presents the controller at the size in a popover below the fixture's button, its arrow pointing up
  // at it; fails the test when it does not appear.
  void presentBelowButton(const std::shared_ptr<ui::ViewController>& presented, ui::Size size) {
    presented->setPreferredContentSize(size);
    presented->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    auto popover = presented->popoverPresentationController();
    popover->setSourceView(button);
    popover->setSourceRect(button->bounds());
    popover->setPermittedArrowDirections(ui::PopoverArrowDirectionUp);
    root->present(presented, false);
    ASSERT_TRUE(eventually([&] { return shown(*presented).visible; })) << "the popover did not appear";
  }
  gtk::Presenter::WidgetState shown(const ui::ViewController& presented) {
    return presenter.presentationState(presented).value_or(gtk::Presenter::WidgetState{});
  }
};

}  // namespace presenter_testing
