#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/virtual_overscroll.h"
#include "tests/support/ui_test.h"

namespace {

using ui::Point;
using ui::Rect;

struct Recorder : ui::ScrollViewDelegate {
  std::vector<std::string> events;
  std::shared_ptr<ui::View> zoomed;
  // Runs when the deceleration begins (a delegate holding the content where it is).
  std::function<void(ui::ScrollView&)> onWillBeginDecelerating;
  void scrollViewDidScroll(ui::ScrollView& v) override { events.push_back("scroll " + std::to_string(std::lround(v.contentOffset().y))); }
  void scrollViewWillBeginDragging(ui::ScrollView&) override { events.push_back("begin drag"); }
  void scrollViewDidEndDragging(ui::ScrollView&, bool decelerate) override {
    events.push_back(decelerate ? "end drag, decelerate" : "end drag");
  }
  void scrollViewWillBeginDecelerating(ui::ScrollView& v) override {
    events.push_back("begin decelerating");
    if (onWillBeginDecelerating) onWillBeginDecelerating(v);
  }
  void scrollViewDidEndDecelerating(ui::ScrollView&) override { events.push_back("end decelerating"); }
  void scrollViewDidEndScrollingAnimation(ui::ScrollView&) override { events.push_back("end animation"); }
  std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView&) override { return zoomed; }
  void scrollViewDidEndZooming(ui::ScrollView&, const std::shared_ptr<ui::View>&, double scale) override {
    events.push_back("end zooming " + std::to_string(scale));
  }
};

class ScrollViewTest : public testing_support::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    scroll = ui::ScrollView::initWithFrame({{0, 0}, {320, 480}});
    scroll->setContentSize({320, 2000});
    recorder = std::make_shared<Recorder>();
    scroll->setDelegate(recorder);
  }
  std::shared_ptr<ui::ScrollView> scroll;
  std::shared_ptr<Recorder> recorder;
};

TEST_F(ScrollViewTest, OnlyMovesOfTheOffsetTellTheDelegateAndAnAnimatedOneEndsWhenItsTimeIsUp) {
  scroll->setContentOffset({0, 100});
  scroll->setContentOffset({0, 100});
  scroll->setContentOffset({0, 200}, true);
  scroll->setBounds({{0, 300}, {320, 480}});
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 300}));
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"scroll 100", "scroll 200"}));
  advance(ui::ScrollView::kAnimationDuration);
  EXPECT_EQ(recorder->events.back(), "end animation");
}

TEST_F(ScrollViewTest, ALiftedFingerDeceleratesIntoRangeInThePlatformsOrder) {
  scroll->setContentOffset({0, 100});
  recorder->events.clear();
  // A fling: the content coasts velocity × rate / (1 − rate) / 1000, about half a second of the speed.
  scroll->simulateDrag({0, 150}, {0, 1000});
  EXPECT_TRUE(scroll->isDecelerating());
  advance(ui::ScrollView::kDecelerationDuration);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"begin drag", "scroll 150", "end drag, decelerate",
                                                         "begin decelerating", "scroll 649", "end decelerating"}));
  EXPECT_FALSE(scroll->isDecelerating());

  // Pulled past the top and let go without speed: it bounces back to the edge.
  recorder->events.clear();
  scroll->setContentOffset({0, 0});
  scroll->simulateDrag({0, -80});
  advance(ui::ScrollView::kDecelerationDuration);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
  EXPECT_EQ(recorder->events.back(), "end decelerating");

  // A drag that ends at rest inside the range does not decelerate; one that may not scroll does nothing.
  recorder->events.clear();
  scroll->simulateDrag({0, 300});
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"begin drag", "scroll 300", "end drag"}));
  scroll->setUserInteractionEnabled(false);
  EXPECT_FALSE(scroll->beginDragging());
}

TEST_F(ScrollViewTest, AProgramsMoveDuringTheDecelerationStopsItThereEvenPastAnEdge) {
  // What a page turner does when a page is released far enough past its edge: hold it there.
  recorder->onWillBeginDecelerating = [](ui::ScrollView& v) {
    v.setContentInset({-v.contentOffset().y, 0, 0, 0});
    v.setContentOffset(v.contentOffset(), false);
  };
  scroll->simulateDrag({0, -100});
  runTurn();
  EXPECT_EQ(recorder->events.back(), "end decelerating");
  EXPECT_EQ(scroll->contentOffset(), (Point{0, -100}));
  EXPECT_FALSE(scroll->isDecelerating());
}

TEST_F(ScrollViewTest, PagingComesToRestOnAPageInTheDirectionOfTheSwipe) {
  scroll->setContentSize({320 * 4, 480});
  scroll->setPagingEnabled(true);
  struct Case {
    double from, to, velocity, rest;
  };
  const Case cases[] = {
      {0, 100, 0, 0},         // not far enough, no speed: back
      {0, 200, 0, 320},       // past half way
      {0, 40, 300, 320},      // a flick forward
      {640, 600, -300, 320},  // a flick backward
      {960, 1000, 300, 960},  // past the last page: stays on it
  };
  for (const auto& c : cases) {
    scroll->setContentOffset({c.from, 0});
    scroll->simulateDrag({c.to, 0}, {c.velocity, 0});
    advance(ui::ScrollView::kDecelerationDuration);
    EXPECT_EQ(scroll->contentOffset().x, c.rest) << c.from << " → " << c.to << " at " << c.velocity;
  }
  // The content fits vertically and does not always bounce that way: a vertical drag leaves y alone.
  scroll->simulateDrag({960, 50});
  EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST_F(ScrollViewTest, ZoomScalesTheDelegatesViewWithinTheLimitsAndAPinchKeepsItsCentreInPlace) {
  auto window = ui::Window::initWithFrame({{0, 0}, {320, 480}});
  window->makeKeyAndVisible();
  window->addSubview(scroll);
  recorder->zoomed = ui::View::initWithFrame({{0, 0}, {320, 160}});
  scroll->addSubview(recorder->zoomed);
  scroll->setContentSize({320, 160});
  scroll->setMaximumZoomScale(3);
  EXPECT_TRUE(scroll->canZoom());

  scroll->setZoomScale(5);
  EXPECT_EQ(scroll->zoomScale(), 3);
  EXPECT_EQ(scroll->contentSize(), (ui::Size{960, 480}));
  EXPECT_EQ(recorder->zoomed->frame(), (Rect{{0, 0}, {960, 480}}));
  scroll->setZoomScale(1);

  // A rectangle of the view's own coordinates fills the bounds as far as the limits let it.
  scroll->zoomToRect(Rect{{100, 40}, {160, 240}}, true);
  EXPECT_EQ(scroll->zoomScale(), 2);
  EXPECT_EQ(scroll->contentOffset(), (Point{200, 0}));
  advance(ui::ScrollView::kAnimationDuration);
  EXPECT_EQ(recorder->events.back(), "end zooming 2.000000");

  scroll->setZoomScale(1);
  ASSERT_TRUE(window->simulatePinch({80, 80}, 2));
  EXPECT_EQ(scroll->zoomScale(), 2);
  // The point under the fingers, (80, 80) of the content at scale 1, is still under them.
  EXPECT_EQ(scroll->contentOffset(), (Point{80, 0}));
  EXPECT_FALSE(scroll->isZooming());

  scroll->setMaximumZoomScale(1);
  EXPECT_FALSE(window->simulatePinch({80, 80}, 2));
}

TEST_F(ScrollViewTest, ASingleTapWaitsUntilTheDoubleTapItRequiresToFailHasFailed) {
  auto window = ui::Window::initWithFrame({{0, 0}, {320, 480}});
  window->makeKeyAndVisible();
  auto view = ui::View::initWithFrame({{0, 0}, {320, 480}});
  window->addSubview(view);
  std::vector<std::string> fired;
  auto single = std::make_shared<ui::TapGestureRecognizer>(ui::TargetAction::callback([&](const auto&) { fired.push_back("single"); }));
  auto twice = std::make_shared<ui::TapGestureRecognizer>(ui::TargetAction::callback([&](const auto&) { fired.push_back("double"); }));
  twice->setNumberOfTapsRequired(2);
  single->requireGestureRecognizerToFail(twice);
  view->addGestureRecognizer(single);
  view->addGestureRecognizer(twice);

  window->simulateTap({10, 10});
  EXPECT_TRUE(fired.empty());
  advance(ui::TapGestureRecognizer::kMaximumTapInterval);
  EXPECT_EQ(fired, (std::vector<std::string>{"single"}));

  fired.clear();
  window->simulateTap({10, 10});
  window->simulateTap({12, 10});
  advance(1);
  EXPECT_EQ(fired, (std::vector<std::string>{"double"}));
  EXPECT_EQ(twice->locationInView(view.get()), (Point{12, 10}));

  // A finger that moves away is no tap.
  fired.clear();
  window->simulateTouchDown({10, 10});
  window->simulateTouchMoved({60, 10});
  window->simulateTouchUp({60, 10});
  advance(1);
  EXPECT_TRUE(fired.empty());
}

TEST_F(ScrollViewTest, AScrollPastAnEdgePullsTheContentUntilTheScrollEnds) {
  ui::VirtualOverscroll overscroll(*scroll);
  // In the middle of the content nothing is past an edge.
  scroll->setContentOffset({0, 500});
  overscroll.scrollPastEdge(30);
  EXPECT_FALSE(overscroll.isPulling());

  // At the bottom edge: outward deltas pull, an inward one gives some back, a quiet moment lifts.
  scroll->setContentOffset({0, 1520});
  recorder->events.clear();
  overscroll.scrollPastEdge(-30);
  EXPECT_FALSE(overscroll.isPulling());
  overscroll.scrollPastEdge(40);
  overscroll.scrollPastEdge(40);
  overscroll.scrollPastEdge(-20);
  EXPECT_EQ(scroll->contentOffset().y, 1580);
  EXPECT_TRUE(scroll->isDragging());
  advance(ui::VirtualOverscroll::kQuietInterval - 0.01);
  EXPECT_TRUE(scroll->isDragging());
  advance(0.01);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"begin drag", "scroll 1560", "scroll 1600", "scroll 1580",
                                                         "end drag, decelerate", "begin decelerating"}));
  advance(ui::ScrollView::kDecelerationDuration);
  EXPECT_EQ(scroll->contentOffset().y, 1520);

  // A touchpad's gesture lifts at its own end, however long it rests; all given back, the drag just ends.
  scroll->setContentOffset({0, 0});
  overscroll.gestureBegan();
  overscroll.scrollPastEdge(-50);
  advance(1);
  EXPECT_TRUE(overscroll.isPulling());
  overscroll.gestureEnded();
  EXPECT_TRUE(scroll->isDecelerating());
  advance(ui::ScrollView::kDecelerationDuration);
  overscroll.scrollPastEdge(-10);
  overscroll.scrollPastEdge(10);
  EXPECT_FALSE(overscroll.isPulling());
  EXPECT_FALSE(scroll->isDragging());

  // Page Up at the top: one page step past it, lifted at once.
  overscroll.pageStepPastEdge(-420);
  EXPECT_FALSE(overscroll.isPulling());
  EXPECT_EQ(scroll->contentOffset().y, -420);
  EXPECT_TRUE(scroll->isDecelerating());
}

}  // namespace
