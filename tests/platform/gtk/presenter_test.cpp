#include <gtest/gtest.h>

#include "platform/dispatch/run_loop.h"
#include "platform/gtk/presenter.h"
#include "platform/gtk/webkit_engine.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"
#include "platform/web/web_view.h"

namespace {

using dispatch::RunLoop;

// GTK answers in its own time: seconds on a loaded machine.
constexpr double kDeadline = 30;
using ui::Rect;

// A window with a label, a button, an image view and a page, shown through the presenter.
class PresenterTest : public ::testing::Test {
 protected:
  std::shared_ptr<gtk::Presenter> presenter = gtk::Presenter::install();
  std::shared_ptr<ui::Window> window = ui::Window::initWithFrame({{0, 0}, {640, 480}});
  std::shared_ptr<ui::View> content = ui::View::initWithFrame({{0, 0}, {640, 480}});
  std::shared_ptr<ui::Label> label = ui::Label::initWithFrame({{10, 10}, {200, 30}});
  std::shared_ptr<ui::Button> button = ui::Button::buttonWithType(ui::ButtonType::System);
  std::shared_ptr<ui::ImageView> picture = ui::ImageView::initWithImage(ui::Image::systemImageNamed("bookmark"));
  std::shared_ptr<web::WebView> page = web::WebView::initWithFrame({{0, 100}, {640, 380}}, std::make_unique<gtk::WebKitEngine>());

  void SetUp() override {
    label->setText("Chapter 1");
    button->setTitle("Next");
    button->setFrame({{220, 10}, {80, 30}});
    picture->setFrame({{310, 10}, {24, 24}});
    window->addSubview(content);
    for (const std::shared_ptr<ui::View>& v : {std::shared_ptr<ui::View>(label), std::shared_ptr<ui::View>(button),
                                                std::shared_ptr<ui::View>(picture), std::shared_ptr<ui::View>(page)}) {
      content->addSubview(v);
    }
    window->makeKeyAndVisible();
    presenter->presentWindow(window);
    RunLoop::main().runFor(0);
  }
};

TEST_F(PresenterTest, EveryMirroredClassGetsItsWidgetAtItsFrame) {
  auto state = [&](const ui::View& v) { return presenter->widgetState(v).value_or(gtk::Presenter::WidgetState{}); };
  EXPECT_EQ(state(*content).kind, "GtkFixed");
  EXPECT_EQ(state(*label).kind, "GtkLabel");
  EXPECT_EQ(state(*label).text, "Chapter 1");
  EXPECT_EQ(state(*label).frame, (Rect{{10, 10}, {200, 30}}));
  EXPECT_EQ(state(*button).kind, "GtkButton");
  EXPECT_EQ(state(*button).text, "Next");
  EXPECT_EQ(state(*picture).kind, "GtkPicture");
  EXPECT_EQ(state(*page).kind, "WebKitWebView");
  EXPECT_EQ(state(*page).frame, (Rect{{0, 100}, {640, 380}}));
}

TEST_F(PresenterTest, AModelChangeReachesTheWidgetOnTheNextTurn) {
  label->setText("Chapter 2");
  label->setFrame({{20, 40}, {150, 20}});
  button->setHidden(true);
  picture->setAlpha(0.5);
  EXPECT_EQ(presenter->widgetState(*label)->text, "Chapter 1");  // nothing before the turn ends
  RunLoop::main().runFor(0);
  EXPECT_EQ(presenter->widgetState(*label)->text, "Chapter 2");
  EXPECT_EQ(presenter->widgetState(*label)->frame, (Rect{{20, 40}, {150, 20}}));
  EXPECT_FALSE(presenter->widgetState(*button)->visible);
  EXPECT_NEAR(presenter->widgetState(*picture)->opacity, 0.5, 0.01);

  // Views that come and go take their widgets with them.
  auto added = ui::Label::initWithFrame({{0, 60}, {100, 20}});
  added->setText("New");
  content->addSubview(added);
  label->removeFromSuperview();
  RunLoop::main().runFor(0);
  EXPECT_EQ(presenter->widgetState(*added)->text, "New");
  EXPECT_FALSE(presenter->widgetState(*label));
}

TEST_F(PresenterTest, AClickOnTheWidgetReachesTheModelsTargetAction) {
  int taps = 0;
  button->addTarget(ui::TargetAction::callback([&](const std::shared_ptr<ui::ModelObject>& sender) {
                      EXPECT_EQ(sender, button);
                      ++taps;
                    }),
                    ui::ControlEventTouchUpInside);
  EXPECT_TRUE(presenter->activateWidget(*button));
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return taps > 0; }, kDeadline)) << "the click did not reach the model";
  EXPECT_EQ(taps, 1);
  button->setEnabled(false);
  RunLoop::main().runFor(0);
  EXPECT_FALSE(presenter->activateWidget(*button));
  EXPECT_EQ(taps, 1);
}

}  // namespace
