/*
 * Tests the interface controls inside a 400 × 600 window whose root view controller each test adds
 * its views to. Touches go through the window's simulate calls, so they pass through hit testing
 * and each control's own tracking, and recorder turns each control event into a named log entry
 * that the tests compare. The tests cover button event kinds, target-less actions found through
 * the responder chain, slider thumb dragging, segment widths and momentary selection, switches,
 * text field editing and keyboard notifications, stack view arrangement, and toolbar spacing and
 * folding.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/notification_center.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/edit_menu_interaction.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/slider.h"
#include "platform/ui/stack_view.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/text_field.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/view_controller.h"
#include "tests/support/ui_test.h"

namespace {

using ui::Rect;

class ControlsTest : public testing_support::UITest {
 protected:
  std::shared_ptr<ui::ViewController> root = ui::ViewController::init();
  std::shared_ptr<ui::Window> window;
  void SetUp() override {
    UITest::SetUp();
    window = showInWindow(root, {400, 600});
  }
  // Records the control events sent to it, by name.
  ui::TargetAction recorder(std::vector<std::string>& log, std::string name) {
    // The callback holds a reference to log, so the vector must outlive every control the action
    // is added to; name is copied in.
    return ui::TargetAction::callback([&log, name](const std::shared_ptr<ui::ModelObject>&) { log.push_back(name); });
  }
};

TEST_F(ControlsTest, TouchesBecomeControlEventsAndAMoveFarOutsideEndsOutside) {
  auto button = ui::Button::buttonWithType(ui::ButtonType::System);
  button->setFrame({{100, 100}, {80, 44}});
  root->view()->addSubview(button);
  std::vector<std::string> log;
  button->addTarget(recorder(log, "down"), ui::ControlEventTouchDown);
  button->addTarget(recorder(log, "up inside"), ui::ControlEventTouchUpInside);
  button->addTarget(recorder(log, "up outside"), ui::ControlEventTouchUpOutside);
  button->addTarget(recorder(log, "primary"), ui::ControlEventPrimaryActionTriggered);
  // (120, 120) is inside the button, which spans 100 to 180 across and 100 to 144 down.
  window->simulateTouchDown({120, 120});
  EXPECT_TRUE(button->isHighlighted());
  window->simulateTouchMoved({200, 200});  // within the slop: still inside
  window->simulateTouchUp({200, 200});
  window->simulateTouchDown({120, 120});
  // (390, 500) is far beyond the slop, so the button stops highlighting while the finger is still
  // down.
  window->simulateTouchMoved({390, 500});
  EXPECT_FALSE(button->isHighlighted());
  window->simulateTouchUp({390, 500});
  // A release inside sends touch-up-inside and then primary-action; the release outside sends only
  // touch-up-outside.
  EXPECT_EQ(log, (std::vector<std::string>{"down", "up inside", "primary", "down", "up outside"}));

  // A disabled button sends no event at all, not even touch-down.
  button->setEnabled(false);
  log.clear();
  window->simulateTap({120, 120});
  EXPECT_TRUE(log.empty());
}

TEST_F(ControlsTest, ANamedActionWithoutATargetGoesUpTheResponderChainFromTheFirstResponder) {
  auto field = std::make_shared<ui::TextField>(Rect{{10, 10}, {200, 34}});
  root->view()->addSubview(field);
  std::vector<std::string> handled;
  root->setActionHandler("sortNotes:", [&](const std::shared_ptr<ui::ModelObject>& sender) {
    handled.push_back(sender ? sender->className() : "none");
  });
  // An empty target with a selector name leaves the receiver to be found from the first responder
  // upwards.
  auto item = ui::BarButtonItem::initWithTitle("Sort", ui::BarButtonItemStyle::Plain, ui::TargetAction::action({}, "sortNotes:"));
  EXPECT_FALSE(item->simulateTap());  // no first responder and the window does not answer it
  ASSERT_TRUE(field->becomeFirstResponder());
  // With the field focused, the action climbs from the field to the root controller, which handles
  // it and receives the bar item as sender.
  EXPECT_TRUE(item->simulateTap());
  EXPECT_EQ(handled, (std::vector<std::string>{"UIBarButtonItem"}));

  // A target that went away takes nothing, even though the chain would.
  {
    auto gone = ui::ViewController::init();
    // The item does not keep gone alive; once the block ends, this target has expired.
    item->setAction(ui::TargetAction::action(gone, "sortNotes:"));
  }
  EXPECT_FALSE(item->simulateTap());
  EXPECT_EQ(handled.size(), 1u);
}

TEST_F(ControlsTest, TheSliderMovesOnlyWhenItsThumbIsDraggedAndReportsAsItGoes) {
  auto slider = ui::Slider::initWithFrame({{50, 100}, {228, 31}});
  root->view()->addSubview(slider);
  std::vector<std::string> log;
  slider->addTarget(recorder(log, "changed"), ui::ControlEventValueChanged);
  // The thumb is 28 pt square, centred in the 31 pt height at y = (31 − 28) / 2 = 1.5.
  EXPECT_EQ(slider->currentThumbRect(), (Rect{{0, 1.5}, {28, 28}}));
  window->simulateTouchDown({200, 115});  // on the track, away from the thumb
  window->simulateTouchMoved({250, 115});
  window->simulateTouchUp({250, 115});
  // A drag that started off the thumb leaves the value unchanged and sends nothing.
  EXPECT_EQ(slider->value(), 0);
  EXPECT_TRUE(log.empty());

  window->simulateTouchDown({60, 115});  // 10 into the thumb
  window->simulateTouchMoved({160, 115});
  // Two moves send two change events, and the far move takes the value to the top of the range.
  window->simulateTouchMoved({500, 115});
  window->simulateTouchUp({500, 115});
  EXPECT_EQ(slider->value(), 1.0);
  EXPECT_EQ(log.size(), 2u);
  // setValue clamps as well, so 7 reads back as 1.0.
  slider->setValue(7);
  EXPECT_EQ(slider->value(), 1.0);
}

TEST_F(ControlsTest, SegmentsShareTheWidthAndAMomentaryControlReportsThenClearsItsSelection) {
  auto control = ui::SegmentedControl::initWithItems({"A", "B", "C"});
  control->setFrame({{0, 0}, {300, 32}});
  // This fixes segment 0 at 60 pt; the other two share the remaining 240, 120 each, so segment 2
  // starts at 180.
  control->setWidth(60, 0);
  root->view()->addSubview(control);
  auto frames = control->segmentFrames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], (Rect{{0, 0}, {60, 32}}));
  EXPECT_EQ(frames[2], (Rect{{180, 0}, {120, 32}}));

  // By content, the segments left after the fixed one share the width in proportion to their titles.
  auto byContent = ui::SegmentedControl::initWithItems({"Smart", "W", "WWWWWWWW"});
  byContent->setApportionsSegmentWidthsByContent(true);
  // sizeToFit sizes the control to its titles, and the last segment then ends at the edge of the
  // bounds.
  byContent->sizeToFit();
  auto natural = byContent->segmentFrames();
  EXPECT_LT(natural[1].width(), natural[0].width());
  EXPECT_LT(natural[0].width(), natural[2].width());
  EXPECT_DOUBLE_EQ(natural[2].maxX(), byContent->bounds().width());
  // Fixing segment 0 and widening to 350 stretches the other two segments while keeping their
  // width ratio.
  byContent->setWidth(50, 0);
  byContent->setFrame({{0, 0}, {350, 32}});
  auto stretched = byContent->segmentFrames();
  EXPECT_EQ(stretched[0].width(), 50);
  EXPECT_NEAR(stretched[2].width() / stretched[1].width(), natural[2].width() / natural[1].width(), 1e-9);
  EXPECT_DOUBLE_EQ(stretched[2].maxX(), 350);

  std::vector<long> seen;
  control->addTarget(ui::TargetAction::callback([&](const std::shared_ptr<ui::ModelObject>&) {
                       seen.push_back(control->selectedSegmentIndex());
                     }),
                     ui::ControlEventValueChanged);
  control->simulateTapOnSegment(1);
  control->simulateTapOnSegment(1);  // already selected: no change
  control->setEnabled(false, 2);
  // A tap on a disabled segment changes nothing.
  control->simulateTapOnSegment(2);
  EXPECT_EQ(seen, (std::vector<long>{1}));
  // A momentary control reports index 2 to the target, then its selection returns to kNoSegment.
  control->setMomentary(true);
  control->setEnabled(true, 2);
  control->simulateTapOnSegment(2);
  EXPECT_EQ(seen, (std::vector<long>{1, 2}));
  EXPECT_EQ(control->selectedSegmentIndex(), ui::SegmentedControl::kNoSegment);
}

TEST_F(ControlsTest, ASwitchFlipsOnATap) {
  auto toggle = std::make_shared<ui::Switch>();
  root->view()->addSubview(toggle);
  int changes = 0;
  toggle->addTarget(ui::TargetAction::callback([&](const std::shared_ptr<ui::ModelObject>&) { ++changes; }),
                    ui::ControlEventValueChanged);
  // One tap turns the switch on and sends one value-changed event; the frame takes the fixed
  // kSize.
  toggle->simulateTap();
  EXPECT_TRUE(toggle->isOn());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(toggle->frame().size, ui::Switch::kSize);
}

TEST_F(ControlsTest, ATextFieldTakesTheFocusAsksItsDelegateAndPostsTheKeyboardFrame) {
  struct Delegate : ui::TextFieldDelegate {
    bool refuseDigits = true;
    bool textFieldShouldChangeCharactersInRange(ui::TextField&, ui::TextRange, const std::string& s) override {
      // Refuses any insertion whose first character is a digit while refuseDigits is set; empty
      // replacements, which delete, pass.
      return !(refuseDigits && !s.empty() && std::isdigit(static_cast<unsigned char>(s[0])));
    }
  };
  auto field = std::make_shared<ui::TextField>(Rect{{10, 10}, {200, 34}});
  auto delegate = std::make_shared<Delegate>();
  field->setDelegate(delegate);
  root->view()->addSubview(field);
  std::vector<Rect> frames;
  auto token = base::NotificationCenter::defaultCenter().addObserver(
      ui::kKeyboardWillChangeFrameNotification, nullptr,
      [&](const base::Notification& n) { frames.push_back(ui::keyboardFrameEnd(n).value_or(Rect{})); });
  // (20, 20) lies inside the field, which spans 10 to 210 across and 10 to 44 down, so the tap
  // focuses it.
  window->simulateTap({20, 20});
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_TRUE(field->isEditing());
  field->simulateTyping("Ab");
  field->simulateTyping("1");
  // The digit was refused, so the text is still "Ab"; replacing its first character gives "Zb".
  field->simulateReplace({0, 1}, "Z");
  EXPECT_EQ(field->text(), "Zb");
  // Another responder takes the focus through the field's own resignation.
  auto other = std::make_shared<ui::TextField>(Rect{{10, 60}, {200, 34}});
  root->view()->addSubview(other);
  other->becomeFirstResponder();
  EXPECT_FALSE(field->isEditing());
  base::NotificationCenter::defaultCenter().removeObserver(token);
  // Three keyboard frame notifications arrive during the test; the first places the keyboard at
  // the window's bottom edge with zero height.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], (Rect{{0, 600}, {400, 0}}));
}

TEST_F(ControlsTest, StackViewsArrangeByDistributionAndAlignmentAndSkipHiddenViews) {
  auto a = ui::View::initWithFrame({{0, 0}, {40, 20}});
  auto b = ui::View::initWithFrame({{0, 0}, {60, 30}});
  auto c = ui::View::initWithFrame({{0, 0}, {20, 10}});
  auto stack = ui::StackView::initWithArrangedSubviews({a, b, c});
  stack->setFrame({{0, 0}, {200, 50}});
  stack->setSpacing(10);
  stack->setAlignment(ui::StackViewAlignment::Center);
  stack->setDistribution(ui::StackViewDistribution::EqualSpacing);
  // The widths total 120 of 200, so equal spacing puts 40 between each view, above the 10 minimum:
  // a at 0, b at 80, c at 180; centred in 50 pt, a sits at (50 − 20) / 2 = 15.
  stack->layoutIfNeeded();
  EXPECT_EQ(a->frame(), (Rect{{0, 15}, {40, 20}}));
  EXPECT_EQ(b->frame(), (Rect{{80, 10}, {60, 30}}));
  EXPECT_EQ(c->frame(), (Rect{{180, 20}, {20, 10}}));
  // The fitting size uses the minimum spacing: 120 + 2 × 10 = 140 wide, and the tallest view's 30
  // high.
  EXPECT_EQ(stack->sizeThatFits({}), (ui::Size{140, 30}));

  b->setHidden(true);
  stack->setAxis(ui::LayoutAxis::Vertical);
  stack->setAlignment(ui::StackViewAlignment::Fill);
  stack->setDistribution(ui::StackViewDistribution::FillEqually);
  // b is hidden and skipped, so two views share 50 − 10 = 40 pt of height, 20 each, and c starts
  // at 30; Fill stretches both to the full 200 width.
  stack->layoutIfNeeded();
  EXPECT_EQ(a->frame(), (Rect{{0, 0}, {200, 20}}));
  EXPECT_EQ(c->frame(), (Rect{{0, 30}, {200, 20}}));
}

TEST_F(ControlsTest, AToolbarSharesItsWidthAmongFlexibleSpacesAndLetsPopoversFindItsItems) {
  auto toolbar = std::make_shared<ui::Toolbar>(Rect{{0, 556}, {400, 44}});
  root->view()->addSubview(toolbar);
  int tapped = 0;
  auto del = ui::BarButtonItem::initWithTitle("Delete", ui::BarButtonItemStyle::Plain,
                                              ui::TargetAction::callback([&](const auto&) { ++tapped; }));
  del->setWidth(80);
  auto move = ui::BarButtonItem::initWithTitle("Move", ui::BarButtonItemStyle::Plain);
  move->setWidth(60);
  // flex names the factory; each of the three calls below adds one flexible space.
  auto flex = ui::BarButtonItem::flexibleSpaceItem;
  toolbar->setItems({flex(), del, flex(), move, flex()});
  toolbar->layoutIfNeeded();
  // 400 − 2 × 8 padding − 140 of items leaves 244 for three spaces.
  EXPECT_NEAR(del->view()->frame().minX(), 8 + 244.0 / 3, 1e-9);
  EXPECT_NEAR(move->view()->frame().minX(), 8 + 2 * 244.0 / 3 + 80, 1e-9);
  // The point is converted out of the item view's own coordinates, so the tap lands on the item
  // wherever the layout placed it.
  window->simulateTap(del->view()->convertPointToView({40, 22}, nullptr));
  EXPECT_EQ(tapped, 1);
  // Once the item is disabled, its view ignores taps.
  del->setEnabled(false);
  window->simulateTap(del->view()->convertPointToView({40, 22}, nullptr));
  EXPECT_EQ(tapped, 1);
}

TEST_F(ControlsTest, AToolbarFoldsTheItemsThatDoNotFitIntoAMenuBehindAMoreButton) {
  auto toolbar = std::make_shared<ui::Toolbar>(Rect{{0, 556}, {360, 44}});
  root->view()->addSubview(toolbar);
  std::vector<std::string> log;
  auto item = [&](const std::string& title) {
    auto made = ui::BarButtonItem::initWithTitle(title, ui::BarButtonItemStyle::Plain, recorder(log, title));
    made->setWidth(60);
    return made;
  };
  auto a = item("A"), b = item("B"), c = item("C"), d = item("D");
  auto custom = ui::BarButtonItem::initWithCustomView(ui::View::initWithFrame({{0, 0}, {150, 30}}));
  custom->setWidth(150);
  // Four 60 pt items and a 150 pt custom item need 390 pt plus padding, more than 360 pt holds.
  toolbar->setItems({a, b, c, d, ui::BarButtonItem::flexibleSpaceItem(), custom});
  toolbar->layoutIfNeeded();

  // The last items that do not fit fold; an item with a view of its own stays. Nothing shown
  // overlaps the more button, which ends the bar.
  EXPECT_EQ(toolbar->foldedItems(), (std::vector<std::shared_ptr<ui::BarButtonItem>>{c, d}));
  auto more = toolbar->moreButton();
  ASSERT_FALSE(more->isHidden());
  EXPECT_EQ(more->frame().maxX(), 360 - ui::Toolbar::kEdgePadding);
  for (const auto& shown : {a, b, custom}) {
    EXPECT_FALSE(shown->view()->isHidden());
    EXPECT_LE(shown->view()->frame().maxX(), more->frame().minX());
  }
  // A popover from a folded item points at the more button.
  EXPECT_EQ(c->view(), more);

  // The more button's menu names the folded items; choosing one sends its action.
  window->simulateTap(more->convertPointToView({more->bounds().midX(), more->bounds().midY()}, nullptr));
  std::shared_ptr<ui::EditMenuInteraction> menu;
  for (const auto& interaction : toolbar->interactions())
    if (auto found = std::dynamic_pointer_cast<ui::EditMenuInteraction>(interaction)) menu = found;
  ASSERT_TRUE(menu && menu->isMenuPresented());
  std::vector<std::string> titles;
  for (const auto& action : menu->presentedMenu()->shownActions()) titles.push_back(action->title());
  EXPECT_EQ(titles, (std::vector<std::string>{"C", "D"}));
  // Picking D returns true; its action is sent only after a turn runs, and by then the menu has
  // been dismissed.
  EXPECT_TRUE(menu->simulatePickAction(menu->presentedMenu()->shownActions()[1]));
  runTurn();
  EXPECT_EQ(log, (std::vector<std::string>{"D"}));
  EXPECT_FALSE(menu->isMenuPresented());

  // Once the bar is wide enough, every item is back in it.
  toolbar->setFrame({{0, 556}, {600, 44}});
  toolbar->layoutIfNeeded();
  // At 600 pt everything fits, so nothing folds, the more button hides and c gets its own view
  // back.
  EXPECT_TRUE(toolbar->foldedItems().empty());
  EXPECT_TRUE(more->isHidden());
  EXPECT_FALSE(c->view()->isHidden());
  EXPECT_NE(c->view(), more);
}

}  // namespace
