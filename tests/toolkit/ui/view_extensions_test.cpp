/*
 * Tests helpers that extend view controllers, scroll views and images: adding and removing a
 * placeholder child controller, finding the presentation context, popover and first responder,
 * moving a scroll view without delegate calls, and scaling or flipping images. Most tests show
 * their controllers in a window through the UITest fixture, so appearance states and the responder
 * chain are live. The image test sets the main screen scale to 2 and sets it back to 1 at its end.
 */
#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/text_field.h"
#include "tests/support/ui_test.h"
#include "toolkit/ui/image_extensions.h"
#include "toolkit/ui/view_controller_extensions.h"

namespace {

using ui::Rect;

class ViewExtensionsTest : public testing_support::UITest {};

TEST_F(ViewExtensionsTest, APlaceholderCoversTheVisibleAreaAndIsAddedOnce) {
  auto list = ui::ViewController::init();
  auto scroll = ui::ScrollView::initWithFrame({{0, 0}, {320, 480}});
  list->setView(scroll);
  auto window = showInWindow(list, {320, 480});
  // The offset moves the scroll view's bounds origin to y 200, and the placeholder is expected to
  // take that visible rect rather than the content's origin.
  scroll->setContentOffset({0, 200});
  auto placeholder = ui::ViewController::init();
  wpj_addPlaceholderViewController(list, placeholder);
  // The second call with the same placeholder must not add a second child or a second view, so the
  // child count stays 1.
  wpj_addPlaceholderViewController(list, placeholder);
  EXPECT_EQ(list->childViewControllers().size(), 1u);
  EXPECT_EQ(placeholder->view()->frame(), (Rect{{0, 200}, {320, 480}}));
  // Being the last subview puts the placeholder above the list's own content.
  EXPECT_EQ(scroll->subviews().back(), placeholder->view());
  EXPECT_EQ(placeholder->appearanceState(), ui::AppearanceState::Appeared);
  // Removal undoes all three steps: the child link, the view in the hierarchy and the appearance
  // state.
  wpj_removePlaceholderViewController(list, placeholder);
  EXPECT_TRUE(list->childViewControllers().empty());
  EXPECT_EQ(placeholder->view()->superview(), nullptr);
  EXPECT_EQ(placeholder->appearanceState(), ui::AppearanceState::Disappeared);
}

TEST_F(ViewExtensionsTest, ContextPopoverAndFirstResponderAreFoundWhereTheyAre) {
  auto root = ui::ViewController::init();
  auto panel = ui::ViewController::init();
  auto inner = ui::ViewController::init();
  root->addChildViewController(panel);
  panel->addChildViewController(inner);
  root->view()->addSubview(panel->view());
  panel->view()->addSubview(inner->view());
  auto window = showInWindow(root);
  // None of the controllers defines a presentation context, so the search up from inner ends at
  // root.
  EXPECT_EQ(wpj_viewControllerDefinedPresentationContext(inner), root);
  panel->setDefinesPresentationContext(true);
  // Once panel defines one, the walk up from inner stops at panel before it reaches root.
  EXPECT_EQ(wpj_viewControllerDefinedPresentationContext(inner), panel);

  auto popover = ui::ViewController::init();
  popover->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
  // A popover needs a source view before it can be presented.
  popover->popoverPresentationController()->setSourceView(root->view());
  auto sheet = ui::ViewController::init();
  sheet->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
  root->present(popover, false);
  EXPECT_TRUE(wpj_isInsidePopoverController(popover));
  root->dismiss(false);
  // Dismissal ends on a later loop turn, so the next presentation waits for it.
  runTurn();
  root->present(sheet, false);
  EXPECT_FALSE(wpj_isInsidePopoverController(sheet));
  root->dismiss(false);
  runTurn();

  // No field exists yet, so nothing holds first responder.
  EXPECT_EQ(wpj_firstResponder(), nullptr);
  auto field = std::make_shared<ui::TextField>(Rect{{0, 0}, {100, 30}});
  inner->view()->addSubview(field);
  field->becomeFirstResponder();
  EXPECT_EQ(wpj_firstResponder(), field);
}

TEST_F(ViewExtensionsTest, MovingAScrollViewQuietlyKeepsItsSizeAndTellsItsDelegateNothing) {
  struct Delegate : ui::ScrollViewDelegate {
    int scrolls = 0;
    void scrollViewDidScroll(ui::ScrollView&) override { ++scrolls; }
  };
  auto scroll = ui::ScrollView::initWithFrame({{0, 0}, {320, 480}});
  auto delegate = std::make_shared<Delegate>();
  scroll->setDelegate(delegate);
  // The offset is the bounds origin, so the bounds move to y 300 while the size stays 320 by 480.
  wpj_setContentOffsetWithoutTriggeringScrollViewDidScroll(*scroll, {0, 300});
  EXPECT_EQ(scroll->bounds(), (Rect{{0, 300}, {320, 480}}));
  EXPECT_EQ(delegate->scrolls, 0);
}

TEST_F(ViewExtensionsTest, ImagesScaleToCoverOrFitAndRoundTheirSizeUp) {
  // At screen scale 2 every scaled result is expected to carry scale 2, whatever scale the source
  // had.
  ui::Screen::mainScreen()->setScale(2);
  ui::ImageContext context({100, 50}, 1);
  // Only the left half is red, so a horizontal flip can be seen at the far right pixel.
  context.fillRect({{0, 0}, {50, 50}}, ui::Color(1, 0, 0, 1));
  auto image = context.image();
  struct Case {
    std::shared_ptr<ui::Image> scaled;
    ui::Size size;
  };
  // From 100 by 50: fill uses the larger factor, max(0.6, 1.2) = 1.2, giving 120 by 60; fit uses
  // the smaller, 0.6, giving 60 by 30; 0.333 gives 33.3 by 16.65, rounded up to 34 by 17.
  const Case cases[] = {
      {imageToFitAspectFillSize(*image, {60, 60}), {120, 60}},
      {imageToFitAspectFitSize(*image, {60, 60}), {60, 30}},
      {imageByScaleFractor(*image, 0.333), {34, 17}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.scaled);
    EXPECT_EQ(c.scaled->size(), c.size);
    EXPECT_EQ(c.scaled->scale(), 2);
  }
  auto flipped = horizontalFlippedImage(*image);
  // The red left half lands on the right after the flip, so pixel 99 is red.
  EXPECT_EQ(flipped->colorAtPixel(99, 0), ui::Color(1, 0, 0, 1));
  ui::Screen::mainScreen()->setScale(1);
}

}  // namespace
