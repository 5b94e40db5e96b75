/*
 * Checks the geometry, hierarchy and state rules of ui::View and ui::Window. Geometry covers
 * frame, bounds and center under transforms. Hierarchy covers point and rect conversion and hit
 * testing across offset and turned subviews, and subview insertion with its move hooks. The state
 * rules are layout scheduling, safe areas and margins, tint inheritance and alpha. Layout is
 * observed only after runTurn or layoutIfNeeded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "tests/support/ui_test.h"

namespace {

using ui::Point;
using ui::Rect;
using ui::Size;

class ViewTest : public testing_support::UITest {};

TEST_F(ViewTest, BoundsFollowFrameSizeAndKeepTheirOrigin) {
  // A frame at (10,20) sized 100x50 gives bounds at the origin and center (10+50, 20+25) =
  // (60,45).
  auto view = ui::View::initWithFrame({{10, 20}, {100, 50}});
  EXPECT_EQ(view->bounds(), (Rect{{0, 0}, {100, 50}}));
  EXPECT_EQ(view->center(), (Point{60, 45}));
  // The bounds origin set here survives the frame change; only the size comes from the new frame,
  // giving {{5,7},{200,80}}.
  view->setBounds({{5, 7}, {100, 50}});
  view->setFrame({{0, 0}, {200, 80}});
  EXPECT_EQ(view->bounds(), (Rect{{5, 7}, {200, 80}}));
}

// The page slider is turned a quarter turn and then given an upright frame: its bounds take the
// frame's size turned back, and its frame stays the box it was given.
TEST_F(ViewTest, FrameIsTheBoundingBoxOfTheTransformedBounds) {
  auto view = ui::View::initWithFrame({{0, 0}, {100, 20}});
  view->setTransform(ui::AffineTransform::rotation(M_PI / 2));
  // A 100x20 view centred at (50,10) and turned a quarter turn covers 20 wide by 100 tall around
  // that centre: x 40..60, y -40..60.
  EXPECT_EQ(view->frame(), (Rect{{40, -40}, {20, 100}}));
  view->setFrame({{298, 64}, {22, 400}});
  EXPECT_EQ(view->frame(), (Rect{{298, 64}, {22, 400}}));
  // The bounds are the frame's 22x400 turned back to 400x22, and the center is the frame's middle
  // (298+11, 64+200).
  EXPECT_EQ(view->bounds().size, (Size{400, 22}));
  EXPECT_EQ(view->center(), (Point{309, 264}));

  auto scaled = ui::View::initWithFrame({{0, 0}, {10, 10}});
  scaled->setTransform(ui::AffineTransform::scale(2, 3));
  scaled->setFrame({{0, 0}, {40, 60}});
  // The frame's 40x60 divided by the scale factors 2 and 3 gives bounds of 20x20.
  EXPECT_EQ(scaled->bounds().size, (Size{20, 20}));
}

TEST_F(ViewTest, ConversionAndHitTestingFollowOffsetsTransformsAndTheHiddenFlag) {
  auto root = ui::View::initWithFrame({{0, 0}, {320, 480}});
  auto scroller = ui::View::initWithFrame({{0, 100}, {320, 200}});
  scroller->setBounds({{0, 50}, {320, 200}});  // scrolled down by 50
  auto child = ui::View::initWithFrame({{10, 60}, {40, 40}});
  root->addSubview(scroller);
  scroller->addSubview(child);
  // The child's y of 60 lies 50 below the scroller's bounds origin, so in root it is (0+10,
  // 100+60-50) = (10,110).
  EXPECT_EQ(child->convertPointToView({0, 0}, root.get()), (Point{10, 110}));
  // Going the other way, (20,120) in root is (20,70) in the scroller and (10,10) in the child.
  EXPECT_EQ(root->convertPointToView({20, 120}, child.get()), (Point{10, 10}));
  EXPECT_EQ(child->convertRectToView(child->bounds(), nullptr), (Rect{{10, 110}, {40, 40}}));
  EXPECT_EQ(root->hitTest({20, 120}), child);
  EXPECT_EQ(root->hitTest({200, 120}), scroller);
  child->setHidden(true);
  // The hidden child is skipped, so the hit falls back to its superview.
  EXPECT_EQ(root->hitTest({20, 120}), scroller);
  scroller->setUserInteractionEnabled(false);
  EXPECT_EQ(root->hitTest({20, 120}), root);

  auto turned = ui::View::initWithFrame({{0, 0}, {100, 20}});
  root->addSubview(turned);
  turned->setTransform(ui::AffineTransform::rotation(M_PI / 2));
  // The frame's centre (310,50) becomes the centre of the 100x20 bounds. Local (0,0) is (-50,-10)
  // from that centre, and a quarter turn carries it to (+10,-50), so (320,0).
  turned->setFrame({{300, 0}, {20, 100}});
  // The turned view's left end is at the top of the screen.
  Point top = turned->convertPointToView({0, 0}, root.get());
  // EXPECT_NEAR is used because cos(M_PI/2) is not exactly zero in floating point.
  EXPECT_NEAR(top.x, 320, 1e-9);
  EXPECT_NEAR(top.y, 0, 1e-9);
  // (310,90) is (0,40) from the centre; turned back this is (40,0), which is local (90,10), inside
  // the bounds.
  EXPECT_EQ(root->hitTest({310, 90}), turned);
}

TEST_F(ViewTest, AddingRefusesCyclesAndMovesAViewWithItsHooks) {
  auto a = ui::View::initWithFrame({});
  auto b = ui::View::initWithFrame({});
  auto c = ui::View::initWithFrame({});
  a->addSubview(b);
  b->addSubview(c);
  // a is an ancestor of c, so putting it under c would form a loop and is refused.
  EXPECT_FALSE(c->addSubview(a));
  EXPECT_FALSE(b->addSubview(b));
  EXPECT_FALSE(c->insertSubviewAboveSubview(a, nullptr));
  EXPECT_EQ(a->superview(), nullptr);

  struct Logged : ui::View {
    std::vector<std::string>* log;
    void willMoveToSuperview(const std::shared_ptr<ui::View>& s) override { log->push_back(s ? "will super" : "will none"); }
    void didMoveToSuperview() override { log->push_back("did super"); }
    void willMoveToWindow(const std::shared_ptr<ui::Window>& w) override { log->push_back(w ? "will window" : "will no window"); }
    void didMoveToWindow() override { log->push_back(window() ? "did window" : "did no window"); }
  };
  std::vector<std::string> log;
  auto logged = std::make_shared<Logged>();
  logged->log = &log;
  auto window = ui::Window::initWithFrame({{0, 0}, {100, 100}});
  window->addSubview(logged);
  logged->removeFromSuperview();
  // Adding runs will-superview, will-window, did-window and did-superview; removing runs the same
  // order with empty targets.
  EXPECT_EQ(log, (std::vector<std::string>{"will super", "will window", "did window", "did super", "will none",
                                           "will no window", "did no window", "did super"}));

  // Moving within one superview reorders without the hooks.
  auto first = ui::View::initWithFrame({}), second = ui::View::initWithFrame({});
  a->addSubview(first);
  a->addSubview(second);
  // a already holds b, so it now has three subviews, and the back is the front of subviews().
  a->sendSubviewToBack(second);
  EXPECT_EQ(a->subviews().front(), second);
  EXPECT_EQ(a->subviews().size(), 3u);
}

TEST_F(ViewTest, LayoutRunsOncePerTurnForViewsInAWindowAndOnDemandElsewhere) {
  struct Counting : ui::View {
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
  };
  auto window = ui::Window::initWithFrame({{0, 0}, {200, 200}});
  window->makeKeyAndVisible();
  auto inWindow = std::make_shared<Counting>();
  window->addSubview(inWindow);
  runTurn();
  EXPECT_EQ(inWindow->layouts, 1);
  inWindow->setNeedsLayout();
  inWindow->setNeedsLayout();
  inWindow->setFrame({{0, 0}, {50, 50}});  // a new size marks it too
  // Two setNeedsLayout calls and a size change before the turn still run nothing until runTurn,
  // and then they coalesce into one layout.
  EXPECT_EQ(inWindow->layouts, 1);
  runTurn();
  EXPECT_EQ(inWindow->layouts, 2);
  inWindow->setFrame({{10, 10}, {50, 50}});  // moving alone does not
  runTurn();
  EXPECT_EQ(inWindow->layouts, 2);

  auto alone = std::make_shared<Counting>();
  alone->setNeedsLayout();
  runTurn();
  // Outside a window, turns never lay the view out, even when it is marked.
  EXPECT_EQ(alone->layouts, 0);
  alone->layoutIfNeeded();
  alone->layoutIfNeeded();
  // The second layoutIfNeeded finds nothing pending.
  EXPECT_EQ(alone->layouts, 1);
}

TEST_F(ViewTest, SafeAreaAndMarginsComeFromTheWindowsInsets) {
  auto window = ui::Window::initWithFrame({{0, 0}, {400, 800}});
  window->setWindowSafeAreaInsets({44, 0, 34, 0});
  auto full = ui::View::initWithFrame({{0, 0}, {400, 800}});
  auto middle = ui::View::initWithFrame({{0, 100}, {400, 100}});
  auto lower = ui::View::initWithFrame({{0, 780}, {400, 20}});
  window->addSubview(full);
  full->addSubview(middle);
  full->addSubview(lower);
  EXPECT_EQ(full->safeAreaInsets(), (ui::EdgeInsets{44, 0, 34, 0}));
  EXPECT_EQ(middle->safeAreaInsets(), (ui::EdgeInsets{}));
  // lower spans y 780..800 and the bottom band spans 766..800, so its bottom inset is its full
  // height of 20.
  EXPECT_EQ(lower->safeAreaInsets(), (ui::EdgeInsets{0, 0, 20, 0}));
  // Margins of 8 sit inside the safe area, so y = 44+8, width = 400-16 = 384 and height =
  // 800-44-34-16 = 706.
  EXPECT_EQ(full->layoutMarginsFrame(), (Rect{{8, 52}, {384, 706}}));
  full->setInsetsLayoutMarginsFromSafeArea(false);
  EXPECT_EQ(full->layoutMarginsFrame(), (Rect{{8, 8}, {384, 784}}));
}

TEST_F(ViewTest, TintIsInheritedAndAViewOwnTintHidesChangesFromItsSubtree) {
  struct Tinted : ui::View {
    int changes = 0;
    void tintColorDidChange() override { ++changes; }
  };
  auto root = ui::View::initWithFrame({});
  auto child = std::make_shared<Tinted>();
  auto own = std::make_shared<Tinted>();
  auto underOwn = std::make_shared<Tinted>();
  root->addSubview(child);
  root->addSubview(own);
  own->addSubview(underOwn);
  own->setTintColor(ui::Color::systemRedColor());
  EXPECT_EQ(child->tintColor(), ui::Color::systemBlueColor());
  root->setTintColor(ui::Color::whiteColor());
  EXPECT_EQ(child->tintColor(), ui::Color::whiteColor());
  EXPECT_EQ(underOwn->tintColor(), ui::Color::systemRedColor());
  // child is told once, for root's white; own's earlier red never reached it.
  EXPECT_EQ(child->changes, 1);
  EXPECT_EQ(underOwn->changes, 1);  // from its own parent's tint only
}

TEST_F(ViewTest, AlphaStaysBetweenZeroAndOne) {
  auto view = ui::View::initWithFrame({});
  view->setAlpha(1.5);
  // Out-of-range values are clamped rather than rejected.
  EXPECT_EQ(view->alpha(), 1.0);
  view->setAlpha(-1);
  EXPECT_EQ(view->alpha(), 0.0);
}

}  // namespace
