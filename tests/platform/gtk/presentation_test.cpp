#include "platform/ui/edit_menu_interaction.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/print_interaction_controller.h"
#include "platform/ui/screen.h"
#include "tests/platform/gtk/presenter_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/screen_capture.h"

namespace {

using namespace presenter_testing;
using testing_support::Rgb;
using testing_support::ScreenRect;
using testing_support::screenPixels;
using testing_support::windowOnScreen;
using testing_support::xKey;

using PresentationTest = PresentingTest;

TEST_F(PresentationTest, APopoverAppearsAtItsAnchorAndEscapeIsATapOutside) {
  auto presented = ui::ViewController::init();
  auto inside = ui::Label::initWithFrame({{10, 10}, {100, 20}});
  inside->setText("Contents");
  presented->view()->addSubview(inside);
  ASSERT_NO_FATAL_FAILURE(presentBelowButton(presented, {200, 120}));
  auto state = shown(*presented);
  EXPECT_EQ(state.kind, "GtkPopover");
  EXPECT_TRUE(state.hasArrow);
  EXPECT_EQ(state.detail, "bottom");  // below the button, its arrow pointing up at it
  EXPECT_EQ(state.frame.origin, (ui::Point{button->frame().midX(), button->frame().maxY()}));
  EXPECT_EQ(this->state(*inside).text, "Contents");

  ASSERT_TRUE(xKey("Escape"));
  EXPECT_TRUE(eventually([&] { return dismissed(); })) << "Escape did not dismiss the popover";
  RunLoop::main().runFor(0);
  EXPECT_FALSE(presenter.presentationState(*presented));
}

// A screen over the whole window presented from a popover's content (the picture viewer from the
// gallery): GTK draws popovers above the window whatever the model's order, so the popover hides
// while the screen shows and comes back when it goes, the model's popover presented throughout.
TEST_F(PresentationTest, APopoverHidesUnderAScreenPresentedOverTheWindowFromIt) {
  auto presented = ui::ViewController::init();
  ASSERT_NO_FATAL_FAILURE(presentBelowButton(presented, {200, 120}));
  auto over = ui::ViewController::init();
  over->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  presented->present(over, false);
  EXPECT_TRUE(eventually([&] { return state(*over->view()).visible && !shown(*presented).visible; }))
      << "the popover stays above the screen presented from it";
  EXPECT_EQ(root->presentedViewController(), presented);

  // An alert from the popover is a window of its own: the popover stays.
  over->dismiss(false);
  ASSERT_TRUE(eventually([&] { return shown(*presented).visible; })) << "the popover did not come back";
  auto alert = ui::AlertController::alertControllerWithTitle("Reset?", "", ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::actionWithTitle("Cancel", ui::AlertActionStyle::Cancel, nullptr));
  presented->present(alert, false);
  ASSERT_TRUE(eventually([&] { return shown(*alert).visible; }));
  RunLoop::main().runFor(0.2);
  EXPECT_TRUE(shown(*presented).visible) << "an alert over the popover hid it";
  alert->dismiss(false);
}

// The screen as the X server shows it, with no compositing manager (as on a bare X server): the
// popover is there, inside its window where the model slid it away from the window's edge, and
// none of its window is left black (its shadow, the corners, the band beside the arrow).
TEST_F(PresentationTest, APopoverIsOnTheScreenInsideItsWindowWithNothingBlackAroundIt) {
  content->setBackgroundColor(ui::Color(1, 1, 0.8));
  button->setFrame({{590, 10}, {40, 30}});  // GTK alone would centre the popover past the right edge
  auto presented = ui::ViewController::init();
  presented->view()->setBackgroundColor(ui::Color(0, 0, 1));
  ASSERT_NO_FATAL_FAILURE(presentBelowButton(presented, {300, 160}));

  std::optional<ScreenRect> windowRect, popoverRect;
  ASSERT_TRUE(eventually([&] {
    auto inWindow = presenter.nativePoint(*content, {0, 0});
    auto inPopover = presenter.nativePoint(*presented->view(), {0, 0});
    if (inWindow) windowRect = windowOnScreen(inWindow->xWindow);
    if (inPopover) popoverRect = windowOnScreen(inPopover->xWindow);
    return windowRect && popoverRect && inWindow->xWindow != inPopover->xWindow;
  }));
  EXPECT_TRUE(windowRect->contains(*popoverRect)) << "the popover reaches past its window";

  std::size_t blue = 0, black = 0;
  auto look = [&] {
    blue = black = 0;
    for (const Rgb& p : screenPixels(*popoverRect)) {
      if (p.b > 200 && p.r < 60 && p.g < 60) ++blue;
      if (p.r < 40 && p.g < 40 && p.b < 40) ++black;
    }
    return blue > 300u * 100u && black == 0;
  };
  EXPECT_TRUE(eventually(look)) << "on the screen: " << blue << " pixels of the popover's blue, " << black
                                << " black pixels in its window";
  root->dismiss(false);
  EXPECT_TRUE(eventually([&] { return dismissed(); }));
}

TEST_F(PresentationTest, AnAlertIsADialogWhoseResponsesAreTheAlertsActions) {
  std::vector<std::string> picked;
  auto alertWith = [&](std::vector<std::pair<std::string, ui::AlertActionStyle>> actions) {
    auto alert = ui::AlertController::alertControllerWithTitle("Delete the book?", "Its notes go too.",
                                                               ui::AlertControllerStyle::Alert);
    for (const auto& [title, style] : actions) {
      alert->addAction(ui::AlertAction::actionWithTitle(
          title, style, [&picked](const std::shared_ptr<ui::AlertAction>& a) { picked.push_back(a->title()); }));
    }
    return alert;
  };
  auto alert = alertWith({{"Delete", ui::AlertActionStyle::Destructive}, {"Cancel", ui::AlertActionStyle::Cancel}});
  root->present(alert, false);
  ASSERT_TRUE(eventually([&] { return shown(*alert).visible; })) << "the dialog did not appear";
  auto state = shown(*alert);
  EXPECT_EQ(state.kind, "AdwMessageDialog");
  EXPECT_EQ(state.text, "Delete the book?");
  EXPECT_EQ(state.detail, "Its notes go too.");
  EXPECT_EQ(state.items, (std::vector<std::string>{"Cancel", "Delete"}));  // cancel on the left of two

  // Escape is the cancel action; the handler runs after the dismissal.
  ASSERT_TRUE(eventually([&] { return shown(*alert).focused; }));
  ASSERT_TRUE(xKey("Escape"));
  EXPECT_TRUE(eventually([&] { return !picked.empty() && dismissed(); })) << "Escape did not cancel the alert";
  EXPECT_EQ(picked, std::vector<std::string>{"Cancel"});

  // A response picks its action.
  alert = alertWith({{"Delete", ui::AlertActionStyle::Destructive}, {"Cancel", ui::AlertActionStyle::Cancel}});
  root->present(alert, false);
  ASSERT_TRUE(eventually([&] { return shown(*alert).visible; }));
  EXPECT_TRUE(presenter.respondToAlert(*alert, "Delete"));
  EXPECT_TRUE(eventually([&] { return picked.size() == 2 && dismissed(); }));
  EXPECT_EQ(picked.back(), "Delete");
  RunLoop::main().runFor(0);
  EXPECT_FALSE(presenter.presentationState(*alert));

  // An alert with no cancel action stays through Escape, until the program dismisses it.
  alert = alertWith({});
  root->present(alert, false);
  ASSERT_TRUE(eventually([&] { return shown(*alert).visible && shown(*alert).focused; }));
  ASSERT_TRUE(xKey("Escape"));
  RunLoop::main().runFor(0.5);
  EXPECT_TRUE(shown(*alert).visible);
  EXPECT_EQ(root->presentedViewController(), alert);
  alert->dismiss(false);
  EXPECT_TRUE(eventually([&] { return !presenter.presentationState(*alert); }));
}

TEST_F(PresentationTest, TheDimmingOverlayFollowsTheBrightness) {
  auto screen = ui::Screen::mainScreen();
  EXPECT_FALSE(presenter.dimmingState(*window)->visible);
  screen->setBrightness(0.5);
  RunLoop::main().runFor(0);
  EXPECT_NEAR(presenter.dimmingState(*window)->opacity, screen->dimmingOverlayAlpha(), 0.01);
  EXPECT_TRUE(eventually([&] { return presenter.dimmingState(*window)->visible; }));
  EXPECT_TRUE(eventually([&] { return presenter.dimmingState(*window)->frame == window->bounds(); }))
      << presenter.dimmingState(*window)->frame.size.width << "x" << presenter.dimmingState(*window)->frame.size.height
      << " " << presenter.dimmingState(*window)->kind;
  screen->setBrightness(1);
  RunLoop::main().runFor(0);
  EXPECT_FALSE(presenter.dimmingState(*window)->visible);
}

}  // namespace

namespace {

// An edit menu of a highlight's kind: icon buttons, an inline row of colours, a disabled action.
struct HighlightMenu : ui::EditMenuInteractionDelegate {
  std::vector<std::string> picked;
  std::shared_ptr<ui::Menu> editMenuInteractionMenuForConfiguration(
      ui::EditMenuInteraction&, const ui::EditMenuConfiguration&, const std::vector<std::shared_ptr<ui::MenuElement>>&) override {
    auto pick = [this](const std::shared_ptr<ui::Action>& action) { picked.push_back(action->title()); };
    auto colours = ui::Menu::menuWithTitle(
        "", "", "colours", ui::MenuOptionsDisplayInline,
        {ui::Action::actionWithTitle("Yellow", "circle.fill", "yellow", pick),
         ui::Action::actionWithTitle("Green", "circle.fill", "green", pick)});
    return ui::Menu::menuWithTitle(
        "", "", "highlight", ui::MenuOptionsNone,
        {ui::Action::actionWithTitle("Note", "square.and.pencil", "note", pick),
         ui::Action::actionWithTitle("Copy", "doc.on.doc", "copy", pick, ui::MenuElementAttributesDisabled), colours});
  }
  std::optional<ui::Rect> editMenuInteractionTargetRectForConfiguration(ui::EditMenuInteraction&,
                                                                        const ui::EditMenuConfiguration&) override {
    return ui::Rect::make(20, 5, 60, 10);
  }
};

TEST_F(PresentationTest, AnEditMenuIsAPopoverMenuOfIconButtonsAtItsTarget) {
  auto menu = std::make_shared<HighlightMenu>();
  auto interaction = ui::EditMenuInteraction::initWithDelegate(menu);
  label->addInteraction(interaction);
  auto present = [&] {
    interaction->presentEditMenuWithConfiguration(ui::EditMenuConfiguration::configurationWithIdentifierSourcePoint("", {30, 10}));
    return eventually([&] { return presenter.editMenuState(*interaction).value_or(gtk::Presenter::WidgetState{}).visible; });
  };
  ASSERT_TRUE(present()) << "the edit menu did not appear";
  auto state = *presenter.editMenuState(*interaction);
  EXPECT_EQ(state.kind, "GtkPopoverMenu");
  EXPECT_EQ(state.items, (std::vector<std::string>{"Note", "Copy", "Yellow", "Green"}));
  ui::Rect target = label->convertRectToView(ui::Rect::make(20, 5, 60, 10), window.get());
  EXPECT_EQ(state.frame, target);  // where it points, in the window

  // A disabled action cannot be picked; an enabled one runs once and takes the menu away.
  EXPECT_FALSE(presenter.pickEditMenuItem(*interaction, "Copy"));
  EXPECT_TRUE(presenter.pickEditMenuItem(*interaction, "Green"));
  EXPECT_EQ(menu->picked, (std::vector<std::string>{"Green"}));
  EXPECT_FALSE(interaction->isMenuPresented());
  EXPECT_TRUE(eventually([&] { return !presenter.editMenuState(*interaction); }));

  // Closed by the user (Escape, through XTEST): the model's menu goes too.
  ASSERT_TRUE(present());
  ASSERT_TRUE(xKey("Escape"));
  EXPECT_TRUE(eventually([&] { return !interaction->isMenuPresented(); })) << "Escape did not dismiss the menu";
}

}  // namespace

namespace {

TEST_F(PresentationTest, PrintingAPageAsksThePrintDialogWhichEscapeCancels) {
  auto print = ui::PrintInteractionController::sharedPrintController();
  print->setPrintFormatter(std::make_shared<ui::ViewPrintFormatter>(page));
  std::optional<bool> completed;
  bool failed = false;
  auto ask = [&] {
    completed.reset();
    return print->presentFromRectInView(page->bounds(), page, true,
                                        [&](ui::PrintInteractionController&, bool done, const std::optional<base::Error>& error) {
                                          completed = done;
                                          failed = error.has_value();
                                        });
  };
  ASSERT_TRUE(ask());
  EXPECT_TRUE(eventually([&] { return presenter.isShowingPrintDialog(); })) << "no print dialog";
  ASSERT_TRUE(xKey("Escape"));
  EXPECT_TRUE(eventually([&] { return completed.has_value(); })) << "the request never ended";
  EXPECT_FALSE(completed.value_or(true));
  EXPECT_FALSE(failed);
  // The shared controller asks again after its first request ended.
  ASSERT_TRUE(ask());
  EXPECT_TRUE(eventually([&] { return presenter.isShowingPrintDialog(); })) << "no second print dialog";
  ASSERT_TRUE(xKey("Escape"));
  EXPECT_TRUE(eventually([&] { return completed.has_value(); }));
  print->setPrintFormatter(nullptr);
}

}  // namespace
