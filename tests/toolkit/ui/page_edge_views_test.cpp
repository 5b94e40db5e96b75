#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/window.h"
#include "tests/support/ui_test.h"
#include "toolkit/ui/wpj_pulling_view.h"
#include "toolkit/ui/wpj_scroll_indicator_slider.h"

namespace {

using ui::Rect;

class PageEdgeViewsTest : public testing_support::UITest {};

TEST_F(PageEdgeViewsTest, AnEmptyPullingViewShowsOnlyTheGapColourAndComesBackWithItsTexts) {
  auto pulling = WPJPullingView::initWithFrame({{0, 0}, {320, 500}});
  pulling->titleLabel()->setText("Chapter 2");
  pulling->subtitleLabel()->setText("Next");
  pulling->setShowsLoading(true);
  pulling->setEmpty(true);
  EXPECT_TRUE(pulling->titleLabel()->isHidden());
  EXPECT_TRUE(pulling->subtitleLabel()->isHidden());
  EXPECT_TRUE(pulling->activityIndicator()->isHidden());
  EXPECT_EQ(pulling->gapRect(), pulling->bounds());
  pulling->setEmpty(false);
  EXPECT_FALSE(pulling->titleLabel()->isHidden());
  EXPECT_EQ(pulling->titleLabel()->text(), "Chapter 2");
  EXPECT_EQ(pulling->gapRect(), (Rect{{0, 0}, {320, 20}}));
  pulling->setPlacesTitlesAtTop(false);
  EXPECT_EQ(pulling->gapRect(), (Rect{{0, 480}, {320, 20}}));
}

TEST_F(PageEdgeViewsTest, TitlesSitBelowTheTopOrEndAboveTheBottomAndALongTitleGrowsByWholeLines) {
  // Fixed metrics: the 17 pt headline is 8.5 pt a character and 20.4 pt a line, the 12 pt caption 14.4.
  auto window = ui::Window::initWithFrame({{0, 0}, {320, 600}});
  window->setWindowSafeAreaInsets({0, 0, 34, 0});
  auto pulling = WPJPullingView::initWithFrame({{0, 100}, {320, 500}});
  window->addSubview(pulling);
  pulling->subtitleLabel()->setText("Next");
  pulling->titleLabel()->setText("Short");
  pulling->setShowsLoading(true);
  pulling->setShowsLoading(true);
  EXPECT_EQ(std::count(pulling->subviews().begin(), pulling->subviews().end(), pulling->activityIndicator()), 1);
  EXPECT_EQ(pulling->subviews().size(), 3u);
  pulling->layoutIfNeeded();
  EXPECT_EQ(pulling->subtitleLabel()->frame(), (Rect{{16, 36}, {24, 15}}));
  EXPECT_EQ(pulling->titleLabel()->frame(), (Rect{{16, 51}, {43, 21}}));
  EXPECT_EQ(pulling->activityIndicator()->frame(), (Rect{{18, 72}, {20, 20}}));

  pulling->setPlacesTitlesAtTop(false);
  pulling->layoutIfNeeded();
  double oneLineBottom = pulling->titleLabel()->frame().maxY();
  pulling->titleLabel()->setText("A title long enough to wrap onto a second line");
  pulling->layoutIfNeeded();
  // The title grows by a whole line and the block moves up by it, still ending 32 pt (give or take
  // the rounding out to whole points) above the safe area's bottom.
  EXPECT_EQ(pulling->titleLabel()->frame().height(), 2 * 21);
  EXPECT_NEAR(pulling->titleLabel()->frame().maxY(), 500 - 32 - 34, 2);
  EXPECT_NEAR(pulling->titleLabel()->frame().maxY(), oneLineBottom, 1);
  EXPECT_EQ(pulling->activityIndicator()->frame().maxY(), pulling->subtitleLabel()->frame().minY());
  pulling->setShowsLoading(false);
  EXPECT_FALSE(pulling->activityIndicator());
  EXPECT_EQ(pulling->subviews().size(), 2u);
}

TEST_F(PageEdgeViewsTest, TheSpinnerLightsItsThreeSquaresInTurnOverNineTenthsOfASecond) {
  auto frames = WPJActivityIndicatorView::animationImagesWithColor(ui::Color::whiteColor());
  ASSERT_EQ(frames.size(), 4u);
  auto square = [&](std::size_t frame, int x) { return frames[frame]->colorAtPixel(x + 1, 9); };
  ui::Color dim = ui::Color::colorWithHSBA(0.63, 0.03, 0.76, 1);
  auto near = [](const ui::Color& a, const ui::Color& b) {
    return std::abs(a.red - b.red) < 0.01 && std::abs(a.green - b.green) < 0.01 && std::abs(a.blue - b.blue) < 0.01 &&
           std::abs(a.alpha - b.alpha) < 0.01;
  };
  for (int x : {0, 8, 16}) EXPECT_TRUE(near(square(0, x), dim)) << x;
  EXPECT_TRUE(near(square(1, 0), ui::Color::colorWithHSBA(0.01, 1, 1, 1)));
  EXPECT_EQ(square(1, 8).alpha, 0);
  EXPECT_TRUE(near(square(2, 8), ui::Color::colorWithHSBA(0.13, 1, 1, 1)));
  EXPECT_TRUE(near(square(3, 16), ui::Color::colorWithHSBA(0.59, 1, 1, 1)));
  EXPECT_EQ(frames[0]->colorAtPixel(1, 1).alpha, 0);  // transparent around the squares

  auto spinner = WPJActivityIndicatorView::activityIndicatorView();
  EXPECT_EQ(spinner->frame().size, (ui::Size{20, 20}));
  EXPECT_TRUE(spinner->isAnimating());
  advance(0.9 * 2.5 / 4);  // a little into the third frame
  EXPECT_EQ(spinner->displayedImage()->colorAtPixel(9, 9), square(2, 8));
}

// The page controller turns the slider a quarter turn and gives it an upright frame at the right
// edge: its track then runs down the edge, value 0 at the top.
class ScrollIndicatorTest : public testing_support::UITest {
 protected:
  std::shared_ptr<ui::Window> window = ui::Window::initWithFrame({{0, 0}, {320, 480}});
  std::shared_ptr<ui::View> page = ui::View::initWithFrame({{0, 0}, {320, 480}});
  std::shared_ptr<WPJScrollIndicatorSlider> slider = WPJScrollIndicatorSlider::initWithFrame({});
  void SetUp() override {
    UITest::SetUp();
    window->makeKeyAndVisible();
    window->addSubview(page);
    window->addSubview(slider);
    slider->setTransform(ui::AffineTransform::rotation(M_PI / 2));
    slider->setFrame({{320 - 22, 20}, {22, 460}});
    slider->layoutIfNeeded();
  }
};

TEST_F(ScrollIndicatorTest, TheTurnedSliderRunsDownTheRightEdgeAndTakesTouchesOnlyOnItsVisibleThumb) {
  EXPECT_EQ(slider->frame(), (Rect{{298, 20}, {22, 460}}));
  EXPECT_EQ(slider->bounds().size, (ui::Size{460, 22}));
  EXPECT_EQ(slider->trackRectForBounds(slider->bounds()), (Rect{{0, 0}, {460, 22}}));
  EXPECT_EQ(slider->convertRectToView(slider->lastThumbRect(), nullptr), (Rect{{298, 20}, {22, 44}}));
  // The drawn rows lie against the right edge of the screen.
  ui::Point row = slider->convertPointToView({10, 1}, nullptr);
  EXPECT_NEAR(row.x, 319, 1e-9);
  slider->setValue(1);
  slider->layoutIfNeeded();
  EXPECT_EQ(slider->convertRectToView(slider->lastThumbRect(), nullptr), (Rect{{298, 436}, {22, 44}}));

  EXPECT_EQ(window->hitTest({310, 450}), slider);
  EXPECT_EQ(window->hitTest({310, 100}), page);  // beside the thumb the page takes it
  slider->hideAnimated(false, false);
  EXPECT_EQ(window->hitTest({310, 450}), page);  // a hidden slider takes nothing
}

TEST_F(ScrollIndicatorTest, HoldingTheThumbThickensItAndLettingGoFadesItOutASecondLater) {
  window->simulateTouchDown({310, 30});
  EXPECT_TRUE(slider->isTouching());
  EXPECT_EQ(slider->thickness(), 8);
  EXPECT_GT(slider->currentThumbImage()->colorAtPixel(0, 7).alpha, 0.7);
  slider->setThumbColor(ui::Color::systemRedColor());
  EXPECT_EQ(slider->thickness(), 8);  // still held
  slider->setTrackColor(ui::Color::systemBlueColor());
  EXPECT_EQ(slider->thickness(), 2);  // a new track colour draws both thin
  EXPECT_GT(slider->currentMinimumTrackImage()->colorAtPixel(0, 1).alpha, 0);
  EXPECT_EQ(slider->currentMinimumTrackImage()->colorAtPixel(0, 2).alpha, 0);
  window->simulateTouchMoved({310, 200});
  window->simulateTouchUp({310, 200});
  EXPECT_FALSE(slider->isTouching());
  EXPECT_GT(slider->value(), 0.3);
  EXPECT_EQ(slider->alpha(), 1);
  advance(1);
  EXPECT_EQ(slider->alpha(), 0);  // the fade started: its end value is set at once
}

TEST_F(ScrollIndicatorTest, AShowWithinTheSecondCancelsThePendingFade) {
  slider->hideAnimated(true, false);
  advance(0.5);
  slider->showAnimated(false);
  advance(2);
  EXPECT_EQ(slider->alpha(), 1);
  slider->hideAnimated(true, true);
  runTurn();
  EXPECT_EQ(slider->alpha(), 0);
  slider->showAnimated(true);
  EXPECT_EQ(slider->alpha(), 0);  // fades in from the next turn
  runTurn();
  EXPECT_EQ(slider->alpha(), 1);
}

TEST_F(ScrollIndicatorTest, AMoveWithoutHoldingTheThumbCancelsTheTouchAndHides) {
  slider->touchesMoved(ui::Touch{window, slider, {310, 30}});
  EXPECT_FALSE(slider->isTouching());
  advance(1);
  EXPECT_EQ(slider->alpha(), 0);
}

}  // namespace
