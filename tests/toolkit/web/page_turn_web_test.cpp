// The paged web view in the real engine: pages of a generated book served through the app's scheme,
// turned by scrolls and Page Up that reach the page at its edges, and the slider following what the
// page reports of its scrolling.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/chm_document.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/window.h"
#include "reader/chm_web_view.h"
#include "tests/engine/book_fixtures.h"
#include "tests/support/deadline.h"
#include "tests/support/hosted_web_view.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_environment.h"
#include "toolkit/web/web_view_extensions.h"
#include "toolkit/web/wpj_web_page_view_controller.h"

namespace {

using dispatch::RunLoop;

using testing_support::kDeadline;

// The reading screen's part, reduced to what the page controller asks: the book's spine as pages.
struct Reader : CHMWebViewController, WPJWebPageViewControllerDataSource, WPJWebPageViewControllerDelegate {
  // Loaded in SetUp from the CHM that SetUpTestSuite generates once per suite.
  std::shared_ptr<CHMDocument> book;
  int finished = 0, failed = 0;

  std::shared_ptr<CHMDocument> document() const override { return book; }
  // The page count is the spine length, which SetUp checks is 3.
  std::int64_t numberOfPagesInWebPageViewController(WPJWebPageViewController&) override {
    return static_cast<std::int64_t>(book->spine()->size());
  }
  // The index is used unchecked, so it must lie within the page count; the spine path is mapped to
  // a URL in the app's scheme.
  std::optional<base::URL> webPageViewControllerURLRequestForIndex(WPJWebPageViewController&, std::int64_t index) override {
    return book->protocolURLForPath((*book->spine())[static_cast<std::size_t>(index)]);
  }
  // Titles are 1-based, matching the contents entries generated for the book.
  std::optional<std::string> webViewPageControllerTitleForIndex(WPJWebPageViewController&, std::int64_t index) override {
    return "Chapter " + std::to_string(index + 1);
  }
  // Each load attempt bumps one of these counters, and waitForLoads polls their sum.
  void webPageViewControllerDidFinishLoad(WPJWebPageViewController&) override { ++finished; }
  void webPageViewControllerDidFailLoadWithError(WPJWebPageViewController&, const base::Error&) override { ++failed; }
};

class PageTurnWebTest : public ::testing::Test {
 protected:
  // Three pages of 120 paragraphs each make every page much taller than the 600 pt window, which
  // SetUp confirms by waiting for a content height above 1200.
  static void SetUpTestSuite() {
    // Held by a raw pointer so the temp folder and book outlive each test; TearDownTestSuite
    // deletes it.
    work = new testing_support::TempDir();
    std::filesystem::path folder = work->path() / "pages";
    std::filesystem::create_directories(folder);
    book_fixtures::Files files, contents;
    for (int page = 0; page < 3; ++page) {
      std::string html = "<html><head><title>Page " + std::to_string(page) + "</title></head><body>";
      for (int paragraph = 0; paragraph < 120; ++paragraph) html += "<p>Paragraph " + std::to_string(paragraph) + "</p>";
      std::string name = "p" + std::to_string(page) + ".htm";
      files.emplace_back(name, html + "</body></html>");
      contents.emplace_back("Chapter " + std::to_string(page + 1), name);
    }
    chmFile = book_fixtures::generateCHM(folder, files, contents);
  }
  static void TearDownTestSuite() { delete work; }

  void SetUp() override {
    reader = std::make_shared<Reader>();
    reader->book = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(chmFile.string()));
    ASSERT_TRUE(reader->book);
    ASSERT_EQ(reader->book->spine()->size(), 3u);
    auto webView = CHMWebView::initWithController(reader);
    testing_support::hostInPlainWindow(webView);
    controller = WPJWebPageViewController::init();
    controller->setWebView(webView);
    controller->setDataSource(reader);
    controller->setDelegate(reader);
    window = ui::Window::initWithFrame({{0, 0}, {800, 600}});
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    // Showing the window loads the first page, so one finished or failed load is awaited.
    ASSERT_TRUE(waitForLoads(1)) << "the first page did not load";
    scroll = controller->webView()->scrollView();
    // The content size comes from the page asynchronously, so the test waits for it.
    ASSERT_TRUE(until([&] { return scroll->contentSize().height > 1200; })) << "the page reported no content size";
  }

  // Runs the main loop until the predicate holds or the deadline passes, returning false on
  // timeout.
  bool until(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, kDeadline); }
  bool waitForLoads(int count) { return until([&] { return reader->finished + reader->failed >= count; }); }
  void run(const std::string& script) { controller->webView()->evaluateJavaScript(script); }
  std::string pagePath() { return wpj_URLPath(*controller->webView()).value_or("none"); }
  // The page counts as settled only when no drag or deceleration is under way and user interaction
  // is enabled.
  bool atRest() { return !scroll->isDragging() && !scroll->isDecelerating() && scroll->isUserInteractionEnabled(); }
  // Scrolls the page to its end and waits until the model knows.
  bool toBottom() {
    run("window.scrollTo(0, document.documentElement.scrollHeight)");
    // Requiring y > 0 excludes the state before the scroll; the 1 pt slack allows for rounding of
    // the maximum offset.
    return until([&] { return scroll->contentOffset().y > 0 && scroll->contentOffset().y >= scroll->maximumContentOffset().y - 1; });
  }

  static inline testing_support::TempDir* work = nullptr;
  static inline std::filesystem::path chmFile;
  testing_support::TestEnvironment environment{testing_support::EnvironmentOptions().withWebEngine(testing_support::realWebEngine())};
  std::shared_ptr<Reader> reader;
  std::shared_ptr<WPJWebPageViewController> controller;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::ScrollView> scroll;
};

TEST_F(PageTurnWebTest, TheSliderFollowsWhatThePageReportsOfItsScrolling) {
  auto slider = controller->scrollIndicator();
  double height = scroll->contentSize().height;
  auto reported = evalJavaScript(*controller->webView(), "document.documentElement.scrollHeight");
  ASSERT_TRUE(reported && reported->real());
  EXPECT_EQ(height, *reported->real());
  // The thumb takes visible height over content height of the 600 pt track: for content 3000 tall,
  // 600 × 600 / 3000 = 120.
  EXPECT_NEAR(slider->thumbWidth(), 600.0 * 600 / height, 1e-9);

  run("window.scrollTo(0, 500)");
  ASSERT_TRUE(until([&] { return scroll->contentOffset().y == 500; })) << "the page's scroll was not reported";
  // The value is offset over scrollable range: for content 3000 tall, 500 / (3000 − 600) ≈ 0.208.
  EXPECT_NEAR(slider->value(), 500 / (height - 600), 1e-9);

  // And dragging the slider scrolls the page.
  slider->setValue(0);
  // setValue alone sends no event; the value-changed action is what makes the controller scroll
  // the page.
  slider->sendActionsForControlEvents(ui::ControlEventValueChanged);
  ASSERT_TRUE(until([&] {
    auto y = evalJavaScript(*controller->webView(), "window.scrollY");
    return y && y->real() && *y->real() == 0;
  })) << "the page did not follow the slider";
}

TEST_F(PageTurnWebTest, ScrollsPastTheEdgesTurnTheBooksPagesThroughTheAppsScheme) {
  EXPECT_EQ(pagePath(), "/p0.htm");
  ASSERT_TRUE(toBottom());

  // A wheel that goes on 64 pt past the bottom only bounces.
  run("window.dispatchEvent(new WheelEvent('wheel', {deltaY: 64}))");
  ASSERT_TRUE(until([&] { return scroll->isDragging(); })) << "the scroll past the edge was not reported";
  ASSERT_TRUE(until([&] { return atRest(); }));
  EXPECT_EQ(controller->currentPageIndex(), 0);
  // A pull of 64 pt past the edge leaves the index at 0 and starts no further load.
  EXPECT_EQ(reader->finished, 1);

  // One point more turns to the next page.
  run("window.dispatchEvent(new WheelEvent('wheel', {deltaY: 65}))");
  ASSERT_TRUE(waitForLoads(2)) << "the next page did not load";
  EXPECT_EQ(reader->failed, 0);
  EXPECT_EQ(controller->currentPageIndex(), 1);
  EXPECT_EQ(pagePath(), "/p1.htm");
  EXPECT_FALSE(controller->webView()->isHidden());
  // After the turn the web view shows again and the pulling view is hidden.
  EXPECT_TRUE(controller->pullingView()->isHidden());

  // Page Up at the top of the page goes back to the previous one.
  ASSERT_TRUE(until([&] { return atRest() && scroll->contentOffset().y == 0; }));
  // bubbles lets the key event travel from the document up to listeners on the window.
  run("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'PageUp', bubbles: true}))");
  ASSERT_TRUE(waitForLoads(3)) << "the previous page did not load";
  EXPECT_EQ(controller->currentPageIndex(), 0);
  EXPECT_EQ(pagePath(), "/p0.htm");
}

}  // namespace
