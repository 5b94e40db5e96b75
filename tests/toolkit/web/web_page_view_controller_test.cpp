// The paged web view on the scripted engine: pages, titles and turns come from a small data source,
// the user's scrolling past an edge arrives as the real engine reports it.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/dispatch/run_loop.h"
#include "tests/support/scripted_engine.h"
#include "tests/support/ui_test.h"
#include "toolkit/web/web_view_extensions.h"
#include "toolkit/web/wpj_web_page_view_controller.h"

namespace {

using dispatch::RunLoop;
using testing_support::ScriptedEngine;
using ui::Rect;

// The controller's own threshold, so the cases below sit exactly at it and one point past it,
// whatever value it holds.
constexpr double kThreshold = WPJWebPageViewController::kPullThreshold;

// Pages "book://pages/<index>.html" titled "Chapter <index + 1>"; the test says which have no request,
// which point elsewhere and what the controller told it.
struct Book : WPJWebPageViewControllerDataSource, WPJWebPageViewControllerDelegate {
  // Page count reported to the controller; the single-page test lowers it to 1 and sets it back to
  // 5.
  std::int64_t pages = 5;
  // Indices for which the data source answers no request; this takes precedence over `addresses`.
  std::set<std::int64_t> missing;
  std::map<std::int64_t, std::string> addresses;
  // Subtitle for a forward pull; left empty, the controller falls back to its own ("Next" in the
  // loadNextPage test).
  std::optional<std::string> forward;
  bool rtl = false;
  // Delegate log in order: "start", "finish <current index>" or "fail"; the fixture counts every
  // entry but "start" as a settled load.
  std::vector<std::string> events;

  bool isRtlMode(WPJWebPageViewController&) override { return rtl; }
  std::int64_t numberOfPagesInWebPageViewController(WPJWebPageViewController&) override { return pages; }
  std::optional<base::URL> webPageViewControllerURLRequestForIndex(WPJWebPageViewController&, std::int64_t index) override {
    if (missing.count(index)) return std::nullopt;
    auto it = addresses.find(index);
    return base::URL::URLWithString(it != addresses.end() ? it->second : "book://pages/" + std::to_string(index) + ".html");
  }
  // One-based titles: index 2 gives "Chapter 3", which is what the loading display shows for page
  // 2.
  std::optional<std::string> webViewPageControllerTitleForIndex(WPJWebPageViewController&, std::int64_t index) override {
    return "Chapter " + std::to_string(index + 1);
  }
  std::optional<std::string> forwardSubtitleForWebPageViewController(WPJWebPageViewController&) override { return forward; }
  void webPageViewControllerDidStartLoad(WPJWebPageViewController&) override { events.push_back("start"); }
  // Reads the index when the load finishes, so "finish 2" shows the controller had already moved
  // to page 2 by then.
  void webPageViewControllerDidFinishLoad(WPJWebPageViewController& c) override {
    events.push_back("finish " + std::to_string(c.currentPageIndex()));
  }
  void webPageViewControllerDidFailLoadWithError(WPJWebPageViewController&, const base::Error&) override {
    events.push_back("fail");
  }
};

// Serves every page, fails those listed, and holds its answers back while asked to.
struct Pages : web::URLSchemeHandler {
  // Request paths such as "/2.html" whose tasks fail instead of being served.
  std::set<std::string> failing;
  bool holding = false;
  // Tasks started while `holding` is set, answered in arrival order by release().
  std::vector<std::shared_ptr<web::URLSchemeTask>> held;
  void startURLSchemeTask(web::WebView&, const std::shared_ptr<web::URLSchemeTask>& task) override {
    if (holding) {
      held.push_back(task);
      return;
    }
    answer(task);
  }
  void answer(const std::shared_ptr<web::URLSchemeTask>& task) {
    // A failing path gets an error with the description "missing" and no response or data.
    if (failing.count(task->requestURL().path())) {
      task->didFailWithError(base::Error{web::kURLErrorDomain, -1100, {{base::kLocalizedDescriptionKey, "missing"}}});
      return;
    }
    // The body is the request path, and the declared length is the exact byte count of that HTML.
    std::string html = "<html><body>" + task->requestURL().path() + "</body></html>";
    task->didReceiveResponse({task->requestURL(), "text/html", static_cast<std::int64_t>(html.size()), "UTF-8"});
    task->didReceiveData(base::Data(html.begin(), html.end()));
    task->didFinish();
  }
  // Clears `holding` before answering, so tasks that start while the held ones are answered are
  // served at once; std::exchange empties `held` before the loop runs.
  void release() {
    holding = false;
    for (const auto& task : std::exchange(held, {})) answer(task);
  }
};

// Each test gets a fresh book and scheme handler; show() rebuilds controller, web view, engine and
// window, so it can be called again inside a loop.
class WebPageViewControllerTest : public testing_support::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    book = std::make_shared<Book>();
    pages = std::make_shared<Pages>();
  }

  // A controller on page `index` of the book, shown and loaded; the pages are 2000 pt tall.
  void show(std::int64_t index = 0, ui::EdgeInsets safeArea = {}) {
    // Data source and delegate are set before the window shows the controller, so the first load
    // already asks the book.
    controller = WPJWebPageViewController::init();
    // Any script the test has not answered fails the test, so the controller's work here must stay
    // free of scripts.
    auto engineOwned = std::make_unique<ScriptedEngine>([](const std::string& s) { ADD_FAILURE() << "unexpected script " << s; });
    // The web view owns the engine; this raw pointer is valid only until show() runs again or the
    // view goes away.
    engine = engineOwned.get();
    // The 2000 pt height is what toBottom() and the offsets 1520 and 760 elsewhere are worked out
    // from.
    engine->setLoadedContentSize(ui::Size{320, 2000});
    auto webView = web::WebView::initWithFrame({}, std::move(engineOwned));
    webView->setURLSchemeHandler(pages, "book");
    controller->setWebView(webView);
    controller->setDataSource(book);
    controller->setDelegate(book);
    // Set before the view loads, so the first page requested is `index`.
    controller->setCurrentPageIndex(index);
    window = ui::Window::initWithFrame({{0, 0}, {320, 480}});
    window->setWindowSafeAreaInsets(safeArea);
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    // One turn lets the view set up and start the load; waitForLoad() then waits for it but its
    // result is not asserted here.
    runTurn();
    waitForLoad();
  }

  // Waits for one more finish or fail than there were when called, up to 10 s of run-loop time;
  // false on timeout. A load that already settled before the call does not count.
  bool waitForLoad() {
    std::size_t before = settled();
    return RunLoop::main().runUntil([&] { return settled() > before; }, 10);
  }
  std::size_t settled() {
    return std::count_if(book->events.begin(), book->events.end(), [](const std::string& e) { return e != "start"; });
  }

  std::shared_ptr<ui::ScrollView> scroll() { return controller->webView()->scrollView(); }
  // "none" stands for a web view with no URL path.
  std::string pagePath() { return wpj_URLPath(*controller->webView()).value_or("none"); }
  // Scrolls the page to its end (as the page would report it).
  void toBottom() { engine->simulatePageScroll({0, 2000 - 480 + scroll()->contentInset().bottom}, {320, 2000}); }
  // Lets go of a pull and lets the release play out (hold, slide, load when it turns).
  void release() {
    // The quiet interval first lets the overscroll count as released; then the slide and the
    // scroll view's deceleration get time to finish.
    advance(ui::VirtualOverscroll::kQuietInterval);
    advance(WPJWebPageViewController::kSlideDuration + ui::ScrollView::kDecelerationDuration);
  }
  // The same, until the page it turned to has loaded or failed.
  bool releaseAndLoad() {
    // Counted before release() so a load that settles while the release plays out still counts.
    std::size_t before = settled();
    release();
    return RunLoop::main().runUntil([&] { return settled() > before; }, 10);
  }

  std::shared_ptr<Book> book;
  std::shared_ptr<Pages> pages;
  std::shared_ptr<WPJWebPageViewController> controller;
  ScriptedEngine* engine = nullptr;
  std::shared_ptr<ui::Window> window;
};

// Built by hand rather than with show() so `holding` is set before the first load, keeping the
// loading display visible long enough to check it.
TEST_F(WebPageViewControllerTest, TheDataSourceGivesThePagesTheirTitlesAndTheLoadingDisplayShowsThem) {
  book->forward = "NEXT CHAPTER";
  controller = WPJWebPageViewController::init();
  controller->setDataSource(book);
  controller->setCurrentPageIndex(2);
  auto engineOwned = std::make_unique<ScriptedEngine>();
  engine = engineOwned.get();
  auto webView = web::WebView::initWithFrame({}, std::move(engineOwned));
  webView->setURLSchemeHandler(pages, "book");
  controller->setWebView(webView);
  controller->setDelegate(book);
  // Held answers keep page 2 loading until release() below.
  pages->holding = true;
  window = showInWindow(controller, {320, 480});

  // The first page loads as the view is set up, behind the loading display.
  auto pulling = controller->pullingView();
  EXPECT_TRUE(controller->webView()->isHidden());
  EXPECT_FALSE(pulling->isHidden());
  EXPECT_TRUE(pulling->showsLoading());
  EXPECT_EQ(pulling->titleLabel()->text(), "Chapter 3");
  EXPECT_EQ(pulling->subtitleLabel()->text(), "LOADING...");
  pages->release();
  ASSERT_TRUE(waitForLoad());
  // The controller reports one start and the finish of page 2 for the first load.
  EXPECT_EQ(book->events, (std::vector<std::string>{"start", "finish 2"}));
  EXPECT_TRUE(pulling->isHidden());
  EXPECT_FALSE(pulling->showsLoading());
  EXPECT_FALSE(controller->webView()->isHidden());
  EXPECT_EQ(controller->request()->absoluteString(), "book://pages/2.html");

  // Pulled (not yet released) past either edge: the page a release would open, with its subtitle.
  engine->simulatePageScroll({0, 0}, {320, 2000});
  scroll()->beginDragging();
  // Page 2 pulled down: the previous page is index 1, titled "Chapter 2".
  scroll()->dragTo({0, -30});
  EXPECT_FALSE(pulling->isHidden());
  EXPECT_FALSE(pulling->isEmpty());
  EXPECT_EQ(pulling->titleLabel()->text(), "Chapter 2");
  EXPECT_EQ(pulling->subtitleLabel()->text(), "Previous");
  EXPECT_EQ(pulling->frame().maxY(), 30);  // its bottom follows the page's top edge
  // 30 pt past the bottom edge (1520 is the last resting offset); the next page is index 3,
  // "Chapter 4", with the book's forward subtitle, and the view's top sits at 480 − 30 = 450.
  scroll()->dragTo({0, 1520 + 30});
  EXPECT_EQ(pulling->titleLabel()->text(), "Chapter 4");
  EXPECT_EQ(pulling->subtitleLabel()->text(), "NEXT CHAPTER");
  EXPECT_EQ(pulling->frame().minY(), 480 - 30);
  // Back within the page, so nothing is pulled and the view hides.
  scroll()->dragTo({0, 500});
  EXPECT_TRUE(pulling->isHidden());
  scroll()->endDragging();

  // At the first page there is nothing before it: only the gap colour shows.
  controller->setCurrentPageIndex(0);
  scroll()->beginDragging();
  scroll()->dragTo({0, -30});
  EXPECT_TRUE(pulling->isEmpty());
  EXPECT_EQ(pulling->titleLabel()->text(), "");
  scroll()->endDragging();
}

TEST_F(WebPageViewControllerTest, AScrollPastEitherEdgeTurnsThePageOnlyWhenItGoesOnMoreThan64Points) {
  struct Case {
    double pull;  // negative: past the top
    std::int64_t page;
  };
  // Exactly at the threshold stays on page 1; one point further turns to page 2 downward or page 0
  // upward.
  const Case cases[] = {{kThreshold, 1}, {kThreshold + 1, 2}, {-kThreshold, 1}, {-(kThreshold + 1), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pull);
    book->events.clear();
    // A fresh controller on page 1 for each case, with the log holding only its first "start" and
    // "finish 1".
    show(1);
    if (c.pull > 0) toBottom();
    // The resting offset: 0 at the top, 1520 at the bottom.
    ui::Point rest = scroll()->contentOffset();
    // The pull arrives in two halves, so it is the total past the edge that is compared with the
    // threshold.
    engine->simulateScrollPastEdge(c.pull / 2);
    engine->simulateScrollPastEdge(c.pull / 2);
    advance(ui::VirtualOverscroll::kQuietInterval);
    // No turn: after deceleration the page is back at rest, usable, and only the initial load's
    // two events are logged.
    if (c.page == 1) {
      advance(ui::ScrollView::kDecelerationDuration);
      EXPECT_EQ(scroll()->contentOffset(), rest);
      EXPECT_TRUE(scroll()->isUserInteractionEnabled());
      EXPECT_TRUE(controller->pullingView()->isHidden());
      EXPECT_EQ(book->events.size(), 2u);
      continue;
    }
    // Held where the finger left it, while the page slides away.
    EXPECT_FALSE(scroll()->isUserInteractionEnabled());
    EXPECT_EQ(scroll()->contentOffset().y, rest.y + c.pull);
    // The index changes on the next turn, before the new page loads.
    runTurn();
    EXPECT_EQ(controller->currentPageIndex(), c.page);
    advance(WPJWebPageViewController::kSlideDuration);
    auto pulling = controller->pullingView();
    EXPECT_TRUE(pulling->showsLoading());
    EXPECT_EQ(pulling->titleLabel()->text(), "Chapter " + std::to_string(c.page + 1));
    EXPECT_EQ(pulling->subtitleLabel()->text(), "LOADING...");
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(book->events.back(), "finish " + std::to_string(c.page));
    EXPECT_EQ(pagePath(), "/" + std::to_string(c.page) + ".html");
    // The inset used for the slide is gone once the new page shows.
    EXPECT_EQ(scroll()->contentInset(), ui::EdgeInsets{});
    EXPECT_TRUE(scroll()->isUserInteractionEnabled());
    EXPECT_TRUE(pulling->isHidden());
    EXPECT_FALSE(controller->webView()->isHidden());
  }

  // Page Down at the bottom edge turns at once (a page step is well past the threshold).
  show(1);
  toBottom();
  // A single 420 pt step past the bottom, well beyond the threshold.
  engine->simulatePageStepPastEdge(420);
  ASSERT_TRUE(releaseAndLoad());
  EXPECT_EQ(controller->currentPageIndex(), 2);
}

TEST_F(WebPageViewControllerTest, WithOnePageOrInRightToLeftModeNothingIsPulledAndNothingTurns) {
  // A single page has nothing to turn to in either direction.
  book->pages = 1;
  show(0);
  toBottom();
  engine->simulateScrollPastEdge(200);
  EXPECT_TRUE(controller->pullingView()->isHidden());
  release();
  // Only the initial load's start and finish: no turn started a load.
  EXPECT_EQ(book->events.size(), 2u);

  book->pages = 5;
  book->rtl = true;
  book->events.clear();
  show(1);
  // In right-to-left mode neither the pulling view nor the slider is added to the view, and the
  // scroll view keeps its own horizontal indicator.
  EXPECT_EQ(controller->pullingView()->superview(), nullptr);
  EXPECT_EQ(controller->scrollIndicator()->superview(), nullptr);
  EXPECT_TRUE(scroll()->showsHorizontalScrollIndicator());
  // 200 pt past the top from page 1 would otherwise turn to page 0.
  engine->simulateScrollPastEdge(-200);
  release();
  EXPECT_EQ(controller->currentPageIndex(), 1);
  EXPECT_EQ(book->events.size(), 2u);
}

TEST_F(WebPageViewControllerTest, AFailedLoadBringsTheIndexBackToThePageStillShown) {
  // Page 2 fails, so turning from page 1 to it fails too.
  pages->failing = {"/2.html"};
  show(1);
  // Frames noted before the turn moves them, to check they are restored after the failure.
  const Rect pageFrame = controller->webView()->frame(), sliderFrame = controller->scrollIndicator()->frame();
  toBottom();
  // 100 pt past the bottom, beyond the threshold, turns toward page 2.
  engine->simulateScrollPastEdge(100);
  ASSERT_TRUE(releaseAndLoad());
  EXPECT_EQ(book->events.back(), "fail");
  // The index goes back to the page still shown, whose URL is unchanged.
  EXPECT_EQ(controller->currentPageIndex(), 1);
  EXPECT_EQ(pagePath(), "/1.html");
  EXPECT_TRUE(controller->pullingView()->isHidden());
  EXPECT_FALSE(controller->pullingView()->showsLoading());
  EXPECT_FALSE(controller->webView()->isHidden());
  // The page and the slider that the turn slid away are back in place.
  EXPECT_EQ(controller->webView()->frame(), pageFrame);
  EXPECT_EQ(controller->scrollIndicator()->frame(), sliderFrame);

  // Failing fast after next: no loading display at all.
  controller->loadNextPage();
  ASSERT_TRUE(waitForLoad());
  EXPECT_EQ(controller->currentPageIndex(), 1);
  EXPECT_FALSE(controller->webView()->isHidden());
  // A second past any loading-display delay, the web view still shows: no display comes up late.
  advance(1);
  EXPECT_FALSE(controller->webView()->isHidden());
}

TEST_F(WebPageViewControllerTest, APullToAPageWithoutARequestPutsEverythingBack) {
  // Page 2 has no request, so a turn toward it has nothing to load.
  book->missing = {2};
  show(1);
  toBottom();
  engine->simulateScrollPastEdge(100);
  release();
  // Gives the put-back scroll time to finish.
  advance(ui::ScrollView::kAnimationDuration);
  EXPECT_EQ(controller->currentPageIndex(), 1);
  EXPECT_EQ(scroll()->contentInset(), ui::EdgeInsets{});
  EXPECT_TRUE(scroll()->isUserInteractionEnabled());
  // Back at the bottom rest of page 1, 2000 − 480.
  EXPECT_EQ(scroll()->contentOffset().y, 1520);
  EXPECT_FALSE(controller->pullingView()->showsLoading());
  EXPECT_FALSE(controller->webView()->isHidden());
  EXPECT_EQ(book->events.size(), 2u);  // nothing loaded

  // Nor does next wait for a page that is not there.
  controller->setCurrentPageIndex(1);
  controller->loadNextPage();
  // Well past any loading delay, the index and the shown page are still those of page 1.
  advance(1);
  EXPECT_EQ(controller->currentPageIndex(), 1);
  EXPECT_FALSE(controller->webView()->isHidden());
}

TEST_F(WebPageViewControllerTest, TheSliderIsHiddenWhileNoPageIsDragged) {
  // No page is ever loaded (no data source), so no load hides the slider: it starts hidden.
  controller = WPJWebPageViewController::init();
  controller->setWebView(web::WebView::initWithFrame({}, std::make_unique<ScriptedEngine>()));
  window = ui::Window::initWithFrame({{0, 0}, {320, 480}});
  window->setRootViewController(controller);
  window->makeKeyAndVisible();
  runTurn();
  EXPECT_EQ(controller->scrollIndicator()->alpha(), 0);
  // Called directly, as the scroll view would when a drag begins; the slider shows at full alpha.
  controller->scrollViewWillBeginDragging(*scroll());
  EXPECT_EQ(controller->scrollIndicator()->alpha(), 1);
}

TEST_F(WebPageViewControllerTest, TheSliderFollowsTheScrollAndTheContentSizeAndScrollsThePage) {
  // Safe area 20 pt at the top and 34 pt at the bottom, leaving 480 − 20 − 34 = 426 pt for the
  // slider.
  show(1, {20, 0, 34, 0});
  auto slider = controller->scrollIndicator();
  // Right edge, between the safe area's insets.
  EXPECT_EQ(slider->frame(), (Rect{{298, 20}, {22, 426}}));
  // The visible 426 pt over the 2000 pt page: 426 × 426 / 2000.
  EXPECT_DOUBLE_EQ(slider->thumbWidth(), 426.0 * 426 / 2000);
  // 760 of the 1520 pt the page can scroll, hence 0.5.
  engine->simulatePageScroll({0, 760}, {320, 2000});
  EXPECT_DOUBLE_EQ(slider->value(), 0.5);

  struct Case {
    double contentHeight, thumb, value;
  };
  const Case cases[] = {
      {300, 426.0 * 426 / 480, 0},  // no taller than the view
      {100000, 44, 760.0 / (100000 - 480)},
  };
  for (const auto& c : cases) {
    engine->simulatePageScroll({0, 760}, {320, c.contentHeight});
    EXPECT_DOUBLE_EQ(slider->thumbWidth(), c.thumb) << c.contentHeight;
    EXPECT_DOUBLE_EQ(slider->value(), c.value) << c.contentHeight;
  }

  engine->simulatePageScroll({0, 0}, {320, 2000});
  slider->setValue(0.5);
  // Sending the value-changed action is what scrolls the page; setting the value alone is not
  // enough.
  slider->sendActionsForControlEvents(ui::ControlEventValueChanged);
  // (2000 − 480 + 426) × 0.5 − 20
  EXPECT_EQ(scroll()->contentOffset().y, 953);
  // The offset was sent on to the engine, not just set on the scroll view.
  EXPECT_EQ(engine->lastScrollRequest(), (ui::Point{0, 953}));

  // With no height and no content there is nothing to divide by: the shortest thumb.
  window->setFrame({{0, 0}, {0, 0}});
  runTurn();
  engine->simulatePageScroll({0, 0}, {0, 0});
  EXPECT_EQ(slider->thumbWidth(), WPJWebPageViewController::kMinimumThumbLength);
}

TEST_F(WebPageViewControllerTest, NextShowsItsTitleOnlyWhenThePageTakesLongerThanAFewTenthsOfASecond) {
  show(1);
  pages->holding = true;
  controller->loadNextPage();
  // 0.2 s is treated as shorter than the loading-display delay, so page 2 arrives without the
  // display ever showing.
  advance(0.2);
  pages->release();
  ASSERT_TRUE(waitForLoad());
  EXPECT_FALSE(controller->pullingView()->showsLoading());
  advance(1);
  EXPECT_TRUE(controller->pullingView()->isHidden());
  EXPECT_EQ(controller->currentPageIndex(), 2);

  pages->holding = true;
  controller->loadNextPage();
  // Held past the delay, the display shows the coming page: index 3, "Chapter 4", with the default
  // "Next" subtitle since the book gives none.
  advance(WPJWebPageViewController::kLoadingDisplayDelay);
  EXPECT_TRUE(controller->pullingView()->showsLoading());
  EXPECT_EQ(controller->pullingView()->titleLabel()->text(), "Chapter 4");
  EXPECT_EQ(controller->pullingView()->subtitleLabel()->text(), "Next");
  pages->release();
  ASSERT_TRUE(waitForLoad());
  EXPECT_TRUE(controller->pullingView()->isHidden());
  EXPECT_FALSE(controller->webView()->isHidden());

  // Back and forward go through the pages it loaded.
  controller->webView()->goBack();
  ASSERT_TRUE(waitForLoad());
  EXPECT_EQ(pagePath(), "/2.html");
  controller->webView()->goForward();
  ASSERT_TRUE(waitForLoad());
  EXPECT_EQ(pagePath(), "/3.html");
  EXPECT_FALSE(controller->webView()->isHidden());
}

TEST_F(WebPageViewControllerTest, ATurnToAnAnchorOfThePageShownOnlyJumpsThere) {
  // The turn from page 1 to page 2 points at an anchor of page 1 itself.
  book->addresses[2] = "book://pages/1.html#part";
  show(1);
  toBottom();
  engine->simulateScrollPastEdge(100);
  advance(ui::VirtualOverscroll::kQuietInterval);
  // The index moves to 2 with no loading display, no inset held and touches left on.
  runTurn();
  EXPECT_EQ(controller->currentPageIndex(), 2);
  EXPECT_FALSE(controller->pullingView()->showsLoading());
  EXPECT_FALSE(controller->webView()->isHidden());
  EXPECT_EQ(scroll()->contentInset(), ui::EdgeInsets{});
  EXPECT_TRUE(scroll()->isUserInteractionEnabled());
  // The anchor jump still settles as a load, after which the URL carries the fragment "part".
  ASSERT_TRUE(waitForLoad());
  EXPECT_EQ(wpj_URLFragment(*controller->webView()), "part");
}

TEST_F(WebPageViewControllerTest, APageReachedBackwardIsShownFromItsBottomWhenAsked) {
  // Runs once without and once with the bottom scroll for backward turns, each on a fresh
  // controller on page 2.
  for (bool toItsBottom : {false, true}) {
    SCOPED_TRACE(toItsBottom);
    book->events.clear();
    show(2);
    controller->setScrollsToBottomForBackward(toItsBottom);
    // At page 2's top (offset 0), 100 pt past the top edge turns back to page 1.
    engine->simulateScrollPastEdge(-100);
    ASSERT_TRUE(releaseAndLoad());
    // Leaves time for the scroll to the bottom after the load.
    advance(1);
    EXPECT_EQ(book->events, (std::vector<std::string>{"start", "finish 2", "start", "finish 1"}));
    // 1520 is page 1's bottom rest, 2000 − 480.
    EXPECT_EQ(scroll()->contentOffset().y, toItsBottom ? 1520 : 0);
    EXPECT_TRUE(controller->pullingView()->isHidden());
  }
}

}  // namespace
