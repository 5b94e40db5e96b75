/*
 * Drives the presenter with real X input through XTEST and xdotool, then checks that each click,
 * drag, wheel turn or keystroke reaches exactly one receiver. A click must go either to a GTK
 * control's target actions or to a model view's gesture recognizer, never both. A drag on a
 * control the model draws must be tracked by the model. Wheel input must scroll, or zoom with
 * Ctrl, a scroll view, and typing must pass the text field delegate's filter. Each test places
 * input with at(), which gives an X window and coordinates for a point in a view, then waits with
 * eventually() for the effect.
 */
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/presentation_controller.h"
#include "tests/platform/gtk/presenter_fixture.h"
#include "tests/support/child_process.h"

namespace {

using testing_support::xClick;
using testing_support::xDrag;
using testing_support::xType;

using namespace presenter_testing;

// Real input: the X server's XTEST extension moves the pointer, clicks and types.
using RealInputTest = PresenterTest;

TEST_F(RealInputTest, AClickReachesTheButtonsActionOnce) {
  int taps = 0;
  // Counts TouchUpInside on the window's button, the event a finished click inside it produces.
  button->addTarget(ui::TargetAction::callback([&](const std::shared_ptr<ui::ModelObject>&) { ++taps; }),
                    ui::ControlEventTouchUpInside);
  auto point = at(*button, {40, 15});
  ASSERT_TRUE(xClick(point.xWindow, point.x, point.y));
  // Only taps > 0 is waited for, so a click delivered twice still passes this line and is caught
  // by the exact count below.
  EXPECT_TRUE(eventually([&] { return taps > 0; })) << "the click did not reach the model";
  // Runs the loop 0.2 s more so a second, late delivery of the same click would land before taps
  // is checked.
  RunLoop::main().runFor(0.2);
  EXPECT_EQ(taps, 1);
}

// Counts the touches the model's window hands to the views under it.
struct TouchCounter : ui::GestureRecognizer {
  // Tallies the touch phases the recognizer is told about; a click the model treats as its own
  // gives one begin and one end.
  int began = 0, ended = 0;
  void touchesBegan(const ui::Touch&) override { ++began; }
  void touchesEnded(const ui::Touch&) override { ++ended; }
  // A cancelled touch also closes the count, so a touch that GTK takes away midway still reaches
  // ended == 1.
  void touchesCancelled(const ui::Touch&) override { ++ended; }
};

TEST_F(RealInputTest, AClickGtkTakesIsNotAlsoTheModelsTouch) {
  // A click on one of GTK's controls is that control's alone; a click on what the model draws, before
  // and after, is the model's touch.
  auto touches = std::make_shared<TouchCounter>();
  // Attached to the plain content view, so any click the model hands to views under content shows
  // up here.
  content->addGestureRecognizer(touches);
  auto plainClickIsATouch = [&] {
    // Resets both tallies so each call judges only its own click.
    touches->began = touches->ended = 0;
    // A point in content with no control on it.
    auto plain = at(*content, {600, 30});
    return xClick(plain.xWindow, plain.x, plain.y) && eventually([&] { return touches->ended == 1; }) &&
           touches->began == 1;
  };
  EXPECT_TRUE(plainClickIsATouch()) << "a click on a plain view is no touch";
  int taps = 0;
  auto count = ui::TargetAction::callback([&](const std::shared_ptr<ui::ModelObject>&) { ++taps; });
  // One callback shared by all three controls, so taps counts whichever control was clicked.
  button->addTarget(count, ui::ControlEventTouchUpInside);
  segments->addTarget(count, ui::ControlEventValueChanged);
  toggle->addTarget(count, ui::ControlEventValueChanged);
  struct Target {
    std::shared_ptr<ui::View> view;
    ui::Point point;
  };
  // Clicks each GTK control in turn: the button 40 points in, the segmented control 20 points from
  // its right edge, the switch at its middle.
  for (const auto& [view, point] : std::vector<Target>{{button, {40, 15}},
                                                        {segments, {segments->bounds().width() - 20, 15}},
                                                        {toggle, {toggle->bounds().width() / 2, 15}}}) {
    SCOPED_TRACE(view->className());
    // Zeroed per control so a stray touch from an earlier click cannot pass for this one.
    taps = touches->began = touches->ended = 0;
    auto point_ = at(*view, point);
    ASSERT_TRUE(xClick(point_.xWindow, point_.x, point_.y));
    EXPECT_TRUE(eventually([&] { return taps > 0; })) << "the click did not reach the control";
    // Lets late events arrive before checking that taps is exactly 1 and that no touch began.
    RunLoop::main().runFor(0.3);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(touches->began, 0) << "the click was also the model's touch";
  }
  // Run again after the controls took clicks, so a touch state left behind by GTK would show here.
  EXPECT_TRUE(plainClickIsATouch()) << "after GTK took a click, a click on a plain view is no touch";
}

using RealInputInPopoverTest = PresentingTest;

TEST_F(RealInputInPopoverTest, InAPopoverOverGtkControlsAClickIsThePopoversOwn) {
  // The popover hangs over the window's button and switch: a click on its plain view is the model's
  // touch, a click on its own button that button's alone.
  auto presented = ui::ViewController::init();
  auto inside = ui::Button::buttonWithType(ui::ButtonType::System);
  inside->setTitle("Inside");
  inside->setFrame({{10, 70}, {120, 30}});
  presented->view()->addSubview(inside);
  presented->setPreferredContentSize({260, 110});
  presented->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
  auto popover = presented->popoverPresentationController();
  popover->setSourceView(label);
  popover->setSourceRect(label->bounds());
  popover->setPermittedArrowDirections(ui::PopoverArrowDirectionUp);
  auto touches = std::make_shared<TouchCounter>();
  // The popover's own content view gets the counter, so only touches on the popover are counted.
  presented->view()->addGestureRecognizer(touches);
  int outside = 0, taps = 0;
  // Every event on the window's controls bumps outside, so any click passing through the popover
  // to them is seen.
  for (const std::shared_ptr<ui::Control>& control : std::initializer_list<std::shared_ptr<ui::Control>>{button, toggle, segments})
    control->addTarget(ui::TargetAction::callback([&](const std::shared_ptr<ui::ModelObject>&) { ++outside; }),
                       ui::ControlEventAllEvents);
  inside->addTarget(ui::TargetAction::callback([&](const std::shared_ptr<ui::ModelObject>&) { ++taps; }),
                    ui::ControlEventTouchUpInside);
  root->present(presented, false);
  // Clicks are sent only once the presenter reports the popover visible; earlier ones would hit
  // the window below.
  ASSERT_TRUE(eventually([&] {
    auto shown = presenter.presentationState(*presented);
    return shown && shown->visible;
  })) << "the popover did not appear";

  // A point at (200, 30) is right of the button at x 10–130 and above it at y 70–100, so nothing
  // but the plain view lies under it.
  auto plain = at(*presented->view(), {200, 30});
  ASSERT_TRUE(xClick(plain.xWindow, plain.x, plain.y));
  EXPECT_TRUE(eventually([&] { return touches->ended == 1; })) << "a click on the popover's plain view is no touch";
  EXPECT_EQ(touches->began, 1);
  // Reset so the button click below is judged on its own.
  touches->began = touches->ended = 0;
  auto point = at(*inside, {60, 15});
  ASSERT_TRUE(xClick(point.xWindow, point.x, point.y));
  EXPECT_TRUE(eventually([&] { return taps > 0; })) << "the click did not reach the popover's button";
  RunLoop::main().runFor(0.3);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(touches->began, 0) << "the click was also the model's touch";
  EXPECT_EQ(outside, 0) << "the click reached the window's controls under the popover";
}

TEST_F(RealInputTest, ADragOnADrawnControlIsTheModelsTouch) {
  // The slider is drawn from the model: GTK has no widget that takes the drag, the model's touch
  // tracking moves the thumb.
  slider->setValue(0);
  // Turns the main loop once so the value of 0 is applied before the thumb's rect is read.
  RunLoop::main().runFor(0);
  int changes = 0;
  slider->addTarget(ui::TargetAction::callback([&](const std::shared_ptr<ui::ModelObject>&) { ++changes; }),
                    ui::ControlEventValueChanged);
  // The drag starts at the thumb's centre and moves 100 points right along the same line.
  ui::Rect thumb = slider->currentThumbRect();
  auto from = at(*slider, {thumb.midX(), thumb.midY()});
  auto to = at(*slider, {thumb.midX() + 100, thumb.midY()});
  ASSERT_TRUE(xDrag(from.xWindow, from.x, from.y, to.x, to.y));
  // Waits until tracking has ended and at least one value change was sent, so the final value is
  // read after the drag.
  EXPECT_TRUE(eventually([&] { return !slider->isTracking() && changes > 0; }));
  // Expected value is the 100-point move over a span of 200 minus the thumb width; a thumb 28 wide
  // gives 100 / 172 ≈ 0.58.
  EXPECT_NEAR(slider->value(), 100 / (200 - thumb.width()), 0.05);
}

TEST_F(RealInputTest, TheWheelScrollsAScrollViewWithinItsContent) {
  auto scroller = ui::ScrollView::initWithFrame({{420, 220}, {200, 60}});
  scroller->setContentSize({200, 100});
  content->addSubview(scroller);
  auto point = at(*scroller, {100, 30});
  // X button 5 is the wheel turned down; each loop iteration is one xdotool run that moves the
  // pointer onto the scroller first.
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(testing_support::runTool({"xdotool", "mousemove", "--window", std::to_string(point.xWindow),
                                        std::to_string(point.x), std::to_string(point.y), "click", "5"}),
              0);
  // Down by the wheel's steps, no further than the content's end.
  EXPECT_TRUE(eventually([&] { return scroller->contentOffset().y == 40; })) << scroller->contentOffset().y;
}

TEST_F(RealInputTest, CtrlWithTheWheelIsThePinchOfTheScrollViewUnderThePointer) {
  struct Zooming : ui::ScrollViewDelegate {
    // The zoomed view is the scroll view's whole content, 100 × 40, the size given to
    // setContentSize.
    std::shared_ptr<ui::View> zoomed = ui::View::initWithFrame({{0, 0}, {100, 40}});
    std::vector<double> ends;
    std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView&) override { return zoomed; }
    // Each finished zoom appends its scale, so ends.size() counts whole pinches.
    void scrollViewDidEndZooming(ui::ScrollView&, const std::shared_ptr<ui::View>&, double scale) override {
      ends.push_back(scale);
    }
  };
  auto zooming = std::make_shared<Zooming>();
  auto scroller = ui::ScrollView::initWithFrame({{420, 220}, {200, 60}});
  scroller->addSubview(zooming->zoomed);
  scroller->setContentSize({100, 40});
  scroller->setMaximumZoomScale(4);
  scroller->setDelegate(zooming);
  content->addSubview(scroller);
  auto point = at(*scroller, {50, 20});
  // Holds Ctrl around a single wheel click, so each call is one Ctrl+wheel step; "4" is up and "5"
  // down.
  auto wheel = [&](const char* button) {
    return testing_support::runTool({"xdotool", "mousemove", "--window", std::to_string(point.xWindow),
                                     std::to_string(point.x), std::to_string(point.y), "keydown", "ctrl", "click",
                                     button, "keyup", "ctrl"});
  };
  // Up: a tenth larger, as one whole pinch the delegate hears end; the zoomed view's widget grows with it.
  ASSERT_EQ(wheel("4"), 0);
  EXPECT_TRUE(eventually([&] { return zooming->ends.size() == 1; })) << "the wheel did not reach the model";
  EXPECT_NEAR(scroller->zoomScale(), 1.1, 1e-6);
  EXPECT_EQ(scroller->contentOffset().y, 0) << "it zoomed without scrolling";
  // The widget's frame is the model's 100 × 40 scaled by 1.1, giving 110 × 44.
  EXPECT_TRUE(eventually([&] { return state(*zooming->zoomed).frame.size == ui::Size{110, 44}; }));
  // One step down returns the scale to 1 and is a second whole pinch.
  ASSERT_EQ(wheel("5"), 0);
  EXPECT_TRUE(eventually([&] { return zooming->ends.size() == 2; }));
  EXPECT_NEAR(scroller->zoomScale(), 1, 1e-6);
}

TEST_F(RealInputTest, TypingReachesTheTextFieldsModel) {
  struct OnlyLetters : ui::TextFieldDelegate {
    bool textFieldShouldChangeCharactersInRange(ui::TextField&, ui::TextRange, const std::string& text) override {
      // Refuses any inserted text that holds a digit; typing "ab1c" keeps a, b and c and drops the
      // 1.
      return text.find_first_of("0123456789") == std::string::npos;
    }
  };
  auto delegate = std::make_shared<OnlyLetters>();
  field->setDelegate(delegate);
  std::optional<ui::Rect> keyboard;
  // The observer records the keyboard's end frame; the token is held in a named variable until the
  // test ends.
  [[maybe_unused]] auto token = base::NotificationCenter::defaultCenter().addObserver(
      ui::kKeyboardWillChangeFrameNotification, nullptr,
      [&](const base::Notification& n) { keyboard = ui::keyboardFrameEnd(n); });
  auto point = at(*field, {20, 17});
  ASSERT_TRUE(xClick(point.xWindow, point.x, point.y));
  EXPECT_TRUE(eventually([&] { return field->isFirstResponder(); })) << "the click did not focus the field";
  // Focusing the field must send the keyboard notification, and its end frame is expected to have
  // zero height.
  ASSERT_TRUE(keyboard.has_value());
  EXPECT_EQ(keyboard->size.height, 0);
  ASSERT_TRUE(xType("ab1c"));
  EXPECT_TRUE(eventually([&] { return field->text() == "abc"; })) << field->text();
  // One loop turn lets the widget catch up before its shown text is compared with the model's.
  RunLoop::main().runFor(0);
  EXPECT_EQ(state(*field).text, "abc");  // the refused digit never showed
}

}  // namespace
