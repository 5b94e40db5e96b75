#include <gtest/gtest.h>

#include "platform/ui/view.h"

namespace {

TEST(View, BoundsFollowFrameSizeAndKeepTheirOrigin) {
  auto view = ui::View::initWithFrame({{10, 20}, {100, 50}});
  EXPECT_EQ(view->bounds(), (ui::Rect{{0, 0}, {100, 50}}));
  view->setBounds({{5, 7}, {100, 50}});
  view->setFrame({{0, 0}, {200, 80}});
  EXPECT_EQ(view->bounds(), (ui::Rect{{5, 7}, {200, 80}}));
}

TEST(View, ASubviewHasOneSuperviewAndInsertsAboveItsSibling) {
  auto a = ui::View::initWithFrame({});
  auto b = ui::View::initWithFrame({});
  auto child = ui::View::initWithFrame({});
  auto other = ui::View::initWithFrame({});
  a->addSubview(child);
  b->addSubview(other);
  b->insertSubviewAboveSubview(child, nullptr);  // an absent sibling puts it on top
  EXPECT_TRUE(a->subviews().empty());
  EXPECT_EQ(child->superview(), b);
  auto third = ui::View::initWithFrame({});
  b->insertSubviewAboveSubview(third, other);
  ASSERT_EQ(b->subviews().size(), 3u);
  EXPECT_EQ(b->subviews()[1], third);
  child->removeFromSuperview();
  EXPECT_EQ(child->superview(), nullptr);
  EXPECT_EQ(b->subviews().size(), 2u);
}

TEST(View, AlphaStaysBetweenZeroAndOne) {
  auto view = ui::View::initWithFrame({});
  view->setAlpha(1.5);
  EXPECT_EQ(view->alpha(), 1.0);
  view->setAlpha(-1);
  EXPECT_EQ(view->alpha(), 0.0);
}

}  // namespace
