#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/dispatch/run_loop.h"
#include "platform/gtk/application.h"
#include "platform/gtk/presenter.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/progress_view.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/slider.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/window.h"
#include "platform/web/web_view.h"
#include "tests/support/child_process.h"
#include "tests/support/ui_test.h"

namespace {

using dispatch::RunLoop;
using ui::Rect;

// GTK answers in its own time: seconds on a loaded machine.
constexpr double kDeadline = 30;

bool eventually(const std::function<bool()>& condition) { return RunLoop::main().runUntil(condition, kDeadline); }

// A window with one view of every mirrored class, shown through the program's presenter.
class PresenterTest : public ::testing::Test {
 protected:
  gtk::Application app;
  gtk::Presenter& presenter = *app.presenter();
  std::shared_ptr<ui::Window> window = ui::Window::initWithFrame({{0, 0}, {640, 480}});
  std::shared_ptr<ui::View> content = ui::View::initWithFrame({{0, 0}, {640, 480}});
  std::shared_ptr<ui::Label> label = ui::Label::initWithFrame({{10, 10}, {200, 30}});
  std::shared_ptr<ui::Button> button = ui::Button::buttonWithType(ui::ButtonType::System);
  std::shared_ptr<ui::Switch> toggle = std::make_shared<ui::Switch>(Rect{{10, 50}, {}});
  std::shared_ptr<ui::SegmentedControl> segments = ui::SegmentedControl::initWithItems({"One", "Two", "Three"});
  std::shared_ptr<ui::TextField> field = std::make_shared<ui::TextField>(Rect{{10, 130}, {200, 34}});
  std::shared_ptr<ui::TextView> notes = std::make_shared<ui::TextView>(Rect{{220, 130}, {200, 80}});
  std::shared_ptr<ui::ActivityIndicator> spinner = ui::ActivityIndicator::initWithStyle(ui::ActivityIndicatorStyle::Medium);
  std::shared_ptr<ui::ImageView> picture = ui::ImageView::initWithImage(ui::Image::systemImageNamed("bookmark"));
  std::shared_ptr<ui::Slider> slider = ui::Slider::initWithFrame({{10, 220}, {200, 31}});
  std::shared_ptr<ui::ProgressView> progress = std::make_shared<ui::ProgressView>(Rect{{10, 260}, {200, 4}});
  std::shared_ptr<web::WebView> page = web::WebView::initWithFrame({{0, 300}, {640, 180}});

  void SetUp() override {
    label->setText("Chapter 1");
    button->setTitle("Next");
    button->setFrame({{220, 10}, {80, 30}});
    segments->setFrame({{10, 90}, segments->frame().size});
    spinner->setFrame({{220, 50}, spinner->frame().size});
    spinner->setHidesWhenStopped(false);
    picture->setFrame({{310, 10}, {24, 24}});
    window->addSubview(content);
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{label, button, toggle, segments, field, notes, spinner, picture, slider, progress, page}) {
      content->addSubview(v);
    }
    window->makeKeyAndVisible();
    ASSERT_TRUE(eventually([&] { return mapped(*window); })) << "the window was not shown";
  }

  bool mapped(const ui::Window& w) {
    auto state = presenter.windowState(w);
    return state && state->visible;
  }
  gtk::Presenter::WidgetState state(const ui::View& v) { return presenter.widgetState(v).value_or(gtk::Presenter::WidgetState{}); }
};

TEST_F(PresenterTest, EveryMirroredClassGetsItsWidgetAtItsFrame) {
  struct Case {
    std::shared_ptr<ui::View> view;
    std::string kind;
  };
  for (const auto& c : std::vector<Case>{{content, "TmlFrameContainer"},
                                         {label, "GtkLabel"},
                                         {button, "GtkButton"},
                                         {toggle, "GtkSwitch"},
                                         {segments, "TmlFrameContainer"},
                                         {field, "GtkEntry"},
                                         {notes, "GtkScrolledWindow"},
                                         {spinner, "GtkSpinner"},
                                         {picture, "TmlFrameContainer"},
                                         {slider, "TmlFrameContainer"},
                                         {progress, "TmlFrameContainer"},
                                         {page, "WebKitWebView"}}) {
    SCOPED_TRACE(c.view->className());
    EXPECT_TRUE(eventually([&] { return state(*c.view).frame == c.view->frame(); }))
        << "at " << state(*c.view).frame.origin.x << "," << state(*c.view).frame.origin.y;
    EXPECT_EQ(state(*c.view).kind, c.kind);
  }
  EXPECT_EQ(state(*label).text, "Chapter 1");
  EXPECT_EQ(state(*button).text, "Next");
  EXPECT_EQ(state(*segments).items, (std::vector<std::string>{"One", "Two", "Three"}));

  // A turned view is turned by GTK about its centre: its bounding box is the model's frame.
  slider->setTransform(ui::AffineTransform::rotation(std::numbers::pi / 2));
  EXPECT_TRUE(eventually([&] { return state(*slider).frame == slider->frame(); }));
  EXPECT_EQ(slider->frame(), Rect::make(94.5, 135.5, 31, 200));
}

TEST_F(PresenterTest, AModelChangeReachesTheWidgetOnTheNextTurn) {
  RunLoop::main().runFor(0);
  label->setText("Chapter 2");
  label->setFrame({{20, 40}, {150, 20}});
  button->setTitle("Previous");
  button->setEnabled(false);
  toggle->setOn(true);
  segments->setSelectedSegmentIndex(2);
  field->setText("query");
  field->setPlaceholder("Search");
  notes->setText("A note");
  spinner->startAnimating();
  picture->setAlpha(0.5);
  progress->setHidden(true);
  EXPECT_EQ(state(*label).text, "Chapter 1");  // nothing before the turn ends
  RunLoop::main().runFor(0);
  EXPECT_EQ(state(*label).text, "Chapter 2");
  EXPECT_EQ(state(*button).text, "Previous");
  EXPECT_FALSE(state(*button).sensitive);
  EXPECT_EQ(state(*toggle).value, 1);
  EXPECT_EQ(state(*segments).value, 2);
  EXPECT_EQ(state(*field).text, "query");
  EXPECT_EQ(state(*field).detail, "Search");
  EXPECT_EQ(state(*notes).text, "A note");
  EXPECT_EQ(state(*spinner).value, 1);
  EXPECT_NEAR(state(*picture).opacity, 0.5, 0.01);
  EXPECT_FALSE(state(*progress).visible);
  EXPECT_TRUE(eventually([&] { return state(*label).frame == (Rect{{20, 40}, {150, 20}}); }));

  // Views that come and go take their widgets with them.
  auto added = ui::Label::initWithFrame({{0, 60}, {100, 20}});
  added->setText("New");
  content->addSubview(added);
  label->removeFromSuperview();
  RunLoop::main().runFor(0);
  EXPECT_EQ(state(*added).text, "New");
  EXPECT_FALSE(presenter.widgetState(*label));
}

TEST_F(PresenterTest, AGtkEventReachesTheModelWithinTheTurn) {
  int taps = 0, changes = 0, returns = 0;
  button->addTarget(ui::TargetAction::callback([&](const std::shared_ptr<ui::ModelObject>& sender) {
                      EXPECT_EQ(sender, button);
                      ++taps;
                    }),
                    ui::ControlEventTouchUpInside);
  auto counted = ui::TargetAction::callback([&](const std::shared_ptr<ui::ModelObject>&) { ++changes; });
  toggle->addTarget(counted, ui::ControlEventValueChanged);
  segments->addTarget(counted, ui::ControlEventValueChanged);
  field->addTarget(ui::TargetAction::callback([&](const std::shared_ptr<ui::ModelObject>&) { ++returns; }),
                   ui::ControlEventEditingDidEndOnExit);

  // The text field answers in the same turn as GTK's event.
  EXPECT_TRUE(presenter.insertText(*field, "abc"));
  EXPECT_EQ(field->text(), "abc");
  EXPECT_TRUE(presenter.activateWidget(*field));
  EXPECT_EQ(returns, 1);

  // GTK's switch and button answer after their animation or pressed look.
  EXPECT_TRUE(presenter.activateWidget(*toggle));
  EXPECT_TRUE(eventually([&] { return toggle->isOn(); }));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(eventually([&] { return state(*toggle).value == 1; }));
  EXPECT_TRUE(presenter.activateWidget(*button));
  EXPECT_TRUE(eventually([&] { return taps > 0; })) << "the click did not reach the model";
  EXPECT_EQ(taps, 1);
  button->setEnabled(false);
  RunLoop::main().runFor(0);
  EXPECT_FALSE(presenter.activateWidget(*button));
  EXPECT_EQ(taps, 1);
}

}  // namespace
