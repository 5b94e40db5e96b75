/*
 * Checks how the presenter mirrors model views as GTK widgets. Each fixture view gets a widget of
 * the expected GTK class at its model frame. Model changes reach the widgets only when the run
 * loop's turn ends. Events driven on the GTK side reach the model's targets. A dynamically tinted
 * symbol turns light on a dark window, judged from a snapshot of the window.
 */
#include <numbers>

#include "tests/platform/gtk/presenter_fixture.h"

namespace {

using namespace presenter_testing;

TEST_F(PresenterTest, EveryMirroredClassGetsItsWidgetAtItsFrame) {
  struct Case {
    std::shared_ptr<ui::View> view;
    std::string kind;
  };
  // Several views drawn by the presenter itself (segments, picture, slider, progress) share the
  // TmlFrameContainer kind, as does the plain content view.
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
    // Names the failing view's class in any failure inside this loop.
    SCOPED_TRACE(c.view->className());
    // Waits, because GTK lays widgets out after the model has set their frames.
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
  // The 200x31 slider at (10, 220) has its centre at (110, 235.5); turned a quarter, its box is
  // 31x200 about that centre, which puts its origin at (110 - 15.5, 235.5 - 100) = (94.5, 135.5).
  EXPECT_EQ(slider->frame(), Rect::make(94.5, 135.5, 31, 200));
}

TEST_F(PresenterTest, AModelChangeReachesTheWidgetOnTheNextTurn) {
  // Flushes the fixture's own changes first, so the check below that nothing has reached GTK yet
  // only sees this test's changes.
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
  // Checked before the turn ends, while the widget still shows the old text.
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
  // The removed label's widget is gone, so the presenter has no state for it.
  EXPECT_FALSE(presenter.widgetState(*label));

  // A view moved to a view that changed earlier in the turn keeps its widget in its new place.
  auto box = ui::View::initWithFrame({{400, 10}, {100, 100}});
  content->addSubview(box);
  RunLoop::main().runFor(0);
  // The box changes in the same turn that the picture moves into it; the frame check below shows
  // the picture's widget is still placed at its frame inside the box.
  box->setAlpha(0.9);
  box->addSubview(picture);
  RunLoop::main().runFor(0);
  EXPECT_TRUE(eventually([&] { return state(*picture).frame == picture->frame(); }));
  EXPECT_EQ(state(*picture).kind, "TmlFrameContainer");
}

TEST_F(PresenterTest, AGtkEventReachesTheModelWithinTheTurn) {
  int taps = 0, changes = 0, returns = 0;
  button->addTarget(ui::TargetAction::callback([&](const std::shared_ptr<ui::ModelObject>& sender) {
                      EXPECT_EQ(sender, button);
                      ++taps;
                    }),
                    ui::ControlEventTouchUpInside);
  // One callback serves both the toggle and the segments; only the toggle is activated, so changes
  // should count one.
  auto counted = ui::TargetAction::callback([&](const std::shared_ptr<ui::ModelObject>&) { ++changes; });
  toggle->addTarget(counted, ui::ControlEventValueChanged);
  segments->addTarget(counted, ui::ControlEventValueChanged);
  field->addTarget(ui::TargetAction::callback([&](const std::shared_ptr<ui::ModelObject>&) { ++returns; }),
                   ui::ControlEventEditingDidEndOnExit);

  // The text field answers in the same turn as GTK's event.
  EXPECT_TRUE(presenter.insertText(*field, "abc"));
  // Checked at once, with no waiting, because the field updates the model within the turn of GTK's
  // event.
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
  // Lets the disabled state reach the widget before the button is activated again; the presenter
  // then refuses, and the target does not run.
  RunLoop::main().runFor(0);
  EXPECT_FALSE(presenter.activateWidget(*button));
  EXPECT_EQ(taps, 1);
}

TEST_F(PresenterTest, ASymbolInTheLabelColourIsLightOnADarkAppearance) {
  // A dynamic tint of the picture's own, as the reading options' sun symbols have, follows the window's
  // appearance: drawn black on a dark window, it would not be seen.
  window->setOverrideUserInterfaceStyle(ui::UserInterfaceStyle::Dark);
  // A black background leaves white pixels in the symbol's frame only where the symbol itself is
  // drawn light.
  content->setBackgroundColor(ui::Color::blackColor());
  auto sun = ui::ImageView::initWithImage(ui::Image::systemImageNamed("sun.max")->imageWithTintColor(ui::Color::labelColor()));
  sun->setFrame({{560, 10}, {48, 48}});
  content->addSubview(sun);
  std::string png = testing::TempDir() + "dark-symbol.png";
  EXPECT_TRUE(eventually([&] {
    // A new snapshot is written on each poll; for the 48x48 frame, a share above 0.05 means more
    // than 115 light pixels.
    return presenter.writeSnapshot(*window, png) && shareInColour(png, sun->frame(), ui::Color::whiteColor()) > 0.05;
  })) << "the symbol is not light: " << shareInColour(png, sun->frame(), ui::Color::whiteColor());
}

}  // namespace
