#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/scroll_view.h"

namespace {

struct Recorder : ui::ScrollViewDelegate {
  std::vector<std::string> events;
  void scrollViewDidScroll(ui::ScrollView& v) override {
    events.push_back("scroll " + std::to_string(int(v.contentOffset().y)));
  }
  void scrollViewWillBeginDragging(ui::ScrollView&) override { events.push_back("begin drag"); }
  void scrollViewDidEndDragging(ui::ScrollView&, bool decelerate) override {
    events.push_back(decelerate ? "end drag, decelerate" : "end drag");
  }
  void scrollViewDidEndDecelerating(ui::ScrollView&) override { events.push_back("end decelerating"); }
  void scrollViewDidEndScrollingAnimation(ui::ScrollView&) override { events.push_back("end animation"); }
};

TEST(ScrollView, ContentOffsetIsTheBoundsOriginAndOnlySettingItTellsTheDelegate) {
  auto scroll = ui::ScrollView::initWithFrame({{0, 0}, {320, 480}});
  auto recorder = std::make_shared<Recorder>();
  scroll->setDelegate(recorder);
  scroll->setContentOffset({0, 100});
  scroll->setContentOffset({0, 200}, true);
  scroll->setBounds({{0, 300}, {320, 480}});
  EXPECT_EQ(scroll->contentOffset(), (ui::Point{0, 300}));
  EXPECT_EQ(scroll->bounds().size, (ui::Size{320, 480}));
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"scroll 100", "scroll 200", "end animation"}));
}

TEST(ScrollView, ADriveByTheUserTellsTheDelegateInThePlatformsOrder) {
  auto scroll = ui::ScrollView::initWithFrame({{0, 0}, {320, 480}});
  auto recorder = std::make_shared<Recorder>();
  scroll->setDelegate(recorder);
  scroll->simulateDrag({0, 50}, true, {0, 120});
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"begin drag", "scroll 50", "end drag, decelerate",
                                                         "scroll 120", "end decelerating"}));
  EXPECT_FALSE(scroll->isDragging());
  EXPECT_FALSE(scroll->isDecelerating());
}

}  // namespace
