/*
 * Checks how the GTK presenter shows scenes and their windows as native windows, both as the model
 * changes them and as the desktop does. The fixture connects a scene whose delegate records
 * lifecycle events, shows a window on it, and waits until the presenter reports that window
 * visible and focused. Desktop-side actions run xdotool against the X window id taken from
 * presenter.nativePoint. After a model-side change, the test either turns the run loop once with
 * runFor(0) or polls with eventually(). TearDown disconnects every connected scene and clears the
 * delegate factory.
 */
#include "platform/ui/application.h"
#include "platform/ui/scene.h"
#include "tests/platform/gtk/presenter_fixture.h"
#include "tests/support/child_process.h"

namespace {

using namespace presenter_testing;

// Appends one word per lifecycle call, in the order the calls arrive.
struct RecordingSceneDelegate : ui::SceneDelegate {
  std::vector<std::string> events;
  void sceneDidDisconnect(ui::Scene&) override { events.push_back("disconnect"); }
  void sceneDidBecomeActive(ui::Scene&) override { events.push_back("active"); }
  void sceneWillResignActive(ui::Scene&) override { events.push_back("inactive"); }
};

// A connected scene with its window, as the program has them.
class SceneWindowTest : public ::testing::Test {
 protected:
  // Declared before `presenter`, which is bound to app's presenter when the fixture is
  // constructed, so the two must stay in this order.
  gtk::Application app;
  gtk::Presenter& presenter = *app.presenter();
  std::shared_ptr<RecordingSceneDelegate> delegate = std::make_shared<RecordingSceneDelegate>();
  std::shared_ptr<ui::Scene> scene;
  std::shared_ptr<ui::Window> window;

  void SetUp() override {
    auto application = ui::Application::sharedApplication();
    // Every scene gets the same delegate, so events from a second scene land in the same list.
    application->setSceneDelegateFactory([this](const std::string&) { return delegate; });
    scene = application->connectScene();
    scene->setTitle("Library");
    window = windowOn(scene);
    ASSERT_TRUE(eventually([&] { return shownAndActive(*window); })) << "the window was not shown";
  }

  void TearDown() override {
    auto application = ui::Application::sharedApplication();
    while (!application->connectedScenes().empty()) application->disconnectScene(application->connectedScenes().back());
    application->setSceneDelegateFactory(nullptr);
  }

  std::shared_ptr<ui::Window> windowOn(const std::shared_ptr<ui::Scene>& on) {
    auto w = ui::Window::initWithWindowScene(on);
    w->setFrame({{0, 0}, {800, 600}});
    w->setRootViewController(ui::ViewController::init());
    w->makeKeyAndVisible();
    return w;
  }
  bool shownAndActive(const ui::Window& w) {
    auto state = presenter.windowState(w);
    return state && state->visible && state->focused;
  }
  unsigned long xWindowOf(const ui::Window& w) {
    std::optional<gtk::Presenter::NativePoint> point;
    // Polls until the presenter can map the window's origin to a native point, and returns 0 if it
    // never can.
    EXPECT_TRUE(eventually([&] { return (point = presenter.nativePoint(w, {0, 0})).has_value(); }));
    return point ? point->xWindow : 0;
  }
};

TEST_F(SceneWindowTest, AScenesWindowsShareOneGtkWindowStackedByLevel) {
  // The GTK window's title follows the scene's title.
  EXPECT_EQ(presenter.windowState(*window)->text, "Library");
  scene->setTitle("Reading");
  RunLoop::main().runFor(0);
  EXPECT_EQ(presenter.windowState(*window)->text, "Reading");

  // A window above (the HUD's) is an overlay in the same GTK window; a window of no scene has its own.
  auto above = windowOn(scene);
  // At alert level, this second window of the scene is drawn as an overlay inside the same GTK
  // window as the first.
  above->setWindowLevel(ui::Window::kLevelAlert);
  // A window made without a scene gets an X window of its own.
  auto alone = ui::Window::initWithFrame({{0, 0}, {300, 200}});
  alone->makeKeyAndVisible();
  RunLoop::main().runFor(0);
  EXPECT_EQ(xWindowOf(*above), xWindowOf(*window));
  EXPECT_NE(xWindowOf(*alone), xWindowOf(*window));
  // The overlay widget eventually takes the overlay window's bounds.
  EXPECT_TRUE(eventually([&] { return presenter.widgetState(*above)->frame == above->bounds(); }));
  above->setHidden(true);
  RunLoop::main().runFor(0);
  // Hiding the overlay hides only its widget, and the GTK window stays visible.
  EXPECT_FALSE(presenter.widgetState(*above)->visible);
  EXPECT_TRUE(presenter.windowState(*window)->visible);
}

TEST_F(SceneWindowTest, TheGtkWindowsSizeAndTheModelWindowsFrameFollowEachOther) {
  auto above = windowOn(scene);
  above->setWindowLevel(ui::Window::kLevelAlert);
  // The desktop resizes the window: every window of the scene takes the new size.
  ASSERT_EQ(testing_support::runTool({"xdotool", "windowsize", std::to_string(xWindowOf(*window)), "500", "400"}), 0);
  EXPECT_TRUE(eventually([&] { return window->bounds().size == ui::Size{500, 400}; })) << window->bounds().size.width;
  EXPECT_EQ(above->bounds().size, (ui::Size{500, 400}));
  // At a width of 500, the window reports a Compact horizontal size class.
  EXPECT_EQ(window->traitCollection().horizontalSizeClass, ui::UserInterfaceSizeClass::Compact);
  // The model resizes it.
  window->setFrame({{0, 0}, {700, 500}});
  EXPECT_TRUE(eventually([&] { return presenter.windowState(*window)->frame.size == ui::Size{700, 500}; }));
}

TEST_F(SceneWindowTest, ClosingTheWindowDisconnectsItsScene) {
  // The scene is disconnected and its delegate told before closeWindow returns. The native window
  // state goes away only later.
  ASSERT_TRUE(presenter.closeWindow(*window));
  const auto& connected = ui::Application::sharedApplication()->connectedScenes();
  EXPECT_EQ(std::find(connected.begin(), connected.end(), scene), connected.end());
  EXPECT_EQ(delegate->events.back(), "disconnect");
  EXPECT_TRUE(eventually([&] { return !presenter.windowState(*window); }));
}

TEST_F(SceneWindowTest, TheActiveGtkWindowIsTheActiveSceneAndKeepsTheDesktopAwakeWhenAsked) {
  // Showing a second scene's window takes focus, so the first scene drops to ForegroundInactive
  // while staying in the foreground.
  auto other = ui::Application::sharedApplication()->connectScene();
  auto otherWindow = windowOn(other);
  EXPECT_TRUE(eventually([&] { return shownAndActive(*otherWindow); }));
  EXPECT_TRUE(eventually([&] { return scene->activationState() == ui::SceneActivationState::ForegroundInactive; }));
  EXPECT_TRUE(otherWindow->isKeyWindow());

  // The desktop gives the first window the keyboard again.
  ASSERT_EQ(testing_support::runTool({"xdotool", "windowfocus", std::to_string(xWindowOf(*window))}), 0);
  EXPECT_TRUE(eventually([&] { return scene->activationState() == ui::SceneActivationState::ForegroundActive; }));
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_FALSE(presenter.isInhibitingIdle());
  // Idle inhibition follows setIdleTimerDisabled after one turn of the run loop, both on and off.
  ui::Application::sharedApplication()->setIdleTimerDisabled(true);
  RunLoop::main().runFor(0);
  EXPECT_TRUE(presenter.isInhibitingIdle());
  ui::Application::sharedApplication()->setIdleTimerDisabled(false);
  RunLoop::main().runFor(0);
  EXPECT_FALSE(presenter.isInhibitingIdle());
}

TEST_F(SceneWindowTest, AWindowsInterfaceStyleForcesTheDesktopsScheme) {
  auto application = ui::Application::sharedApplication();
  // The window state's detail names the colour scheme the GTK window is drawn with.
  EXPECT_EQ(presenter.windowState(*window)->detail, "light");
  window->setOverrideUserInterfaceStyle(ui::UserInterfaceStyle::Dark);
  RunLoop::main().runFor(0);
  EXPECT_EQ(presenter.windowState(*window)->detail, "dark");
  // The desktop's own appearance is still what the application reports.
  EXPECT_EQ(application->userInterfaceStyle(), ui::UserInterfaceStyle::Light);
  // Unspecified drops the override, and the window follows the desktop's light scheme again.
  window->setOverrideUserInterfaceStyle(ui::UserInterfaceStyle::Unspecified);
  RunLoop::main().runFor(0);
  EXPECT_EQ(presenter.windowState(*window)->detail, "light");
}

TEST_F(SceneWindowTest, ControlsSizedToFitAreAsLargeAsGtkDrawsThem) {
  auto button = ui::Button::buttonWithType(ui::ButtonType::System);
  button->setTitle("A rather long title");
  auto label = ui::Label::initWithFrame({});
  label->setText("Ein ziemlich langer Titel, größer als gedacht");
  auto toggle = std::make_shared<ui::Switch>();
  auto segments = ui::SegmentedControl::initWithItems({"Title", "File name"});
  for (const std::shared_ptr<ui::View>& v :
       std::initializer_list<std::shared_ptr<ui::View>>{button, label, toggle, segments}) {
    // sizeToFit runs before the view is added, so the frame comes from the size the control asks
    // for on its own.
    v->sizeToFit();
    window->rootViewController()->view()->addSubview(v);
  }
  RunLoop::main().runFor(0);
  // The segmented control is left out of the size check; only its segment titles are compared
  // below.
  for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{button, label, toggle}) {
    SCOPED_TRACE(v->className());
    auto state = presenter.widgetState(*v);
    ASSERT_TRUE(state);
    EXPECT_GE(v->frame().width(), state->natural.width);
    EXPECT_GE(v->frame().height(), state->natural.height);
  }
  EXPECT_EQ(presenter.widgetState(*segments)->items, (std::vector<std::string>{"Title", "File name"}));
}

}  // namespace
