#include <cmath>
#include <string>

#include "tests/platform/gtk/presenter_fixture.h"

namespace {

using testing_support::runTool;
using testing_support::xClick;
using testing_support::xKey;

using namespace presenter_testing;

// A title that hands its touches to its bar whatever the point, as a bar's title view does.
struct PassingTitle : ui::View {
  using ui::View::View;
  std::shared_ptr<ui::View> hitTest(ui::Point) override { return superview(); }
};

// The fixture's page holds a text far taller than itself, under a bar (stacked above it) whose title
// passes its touches on; the user scrolls the page with real input, and the page's scroll view model
// follows where WebKit shows it.
class PageScrollTest : public PresenterTest {
 protected:
  std::shared_ptr<ui::View> bar = ui::View::initWithFrame({{0, 260}, {640, 40}});

  void SetUp() override {
    PresenterTest::SetUp();
    bar->addSubview(std::make_shared<PassingTitle>(Rect{{200, 5}, {240, 30}}));
    content->addSubview(bar);
    std::string lines;
    for (int i = 0; i < 200; ++i) lines += "<p>Line " + std::to_string(i) + "</p>";
    ASSERT_TRUE(loadPage("<html><body>" + lines + "</body></html>")) << "the page did not load";
    ASSERT_TRUE(eventually([&] { return model().contentSize().height > 2000; })) << "the page is not laid out";
  }

  ui::ScrollView& model() { return *page->scrollView(); }
  double offset() { return model().contentOffset().y; }
  // The page's own scroll position, as WebKit shows it.
  double pageOffset() {
    std::optional<double> answer;
    page->evaluateJavaScript("window.scrollY", [&](std::optional<base::Value> value) {
      answer = value && value->real() ? *value->real() : -1;
    });
    eventually([&] { return answer.has_value(); });
    return answer.value_or(-1);
  }
  // The page and its model agree on an offset past `above`.
  bool inStepPast(double above) {
    return eventually([&] { return offset() > above && pageOffset() == offset(); });
  }
  gtk::Presenter::NativePoint middle() { return at(*page, {page->bounds().midX(), page->bounds().midY()}); }
};

TEST_F(PageScrollTest, TheWheelScrollsThePageAndTheModelFollows) {
  auto point = middle();
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(runTool({"xdotool", "mousemove", "--window", std::to_string(point.xWindow), std::to_string(point.x),
                       std::to_string(point.y), "click", "5"}),
              0);
  ASSERT_TRUE(inStepPast(0)) << "the page did not scroll down: " << offset() << " " << pageOffset();
  for (int i = 0; i < 6; ++i) ASSERT_EQ(runTool({"xdotool", "click", "4"}), 0);
  EXPECT_TRUE(eventually([&] { return offset() == 0 && pageOffset() == 0; })) << "nor back up: " << offset();
}

TEST_F(PageScrollTest, KeysOnTheFocusedPageScrollIt) {
  auto point = middle();
  ASSERT_TRUE(xClick(point.xWindow, point.x, point.y));
  // Each key moves the page on from where the one before left it (WebKit may still be animating
  // towards its end); End goes to the page's end and Home back to its top.
  double last = 0;
  for (const char* key : {"Page_Down", "Down", "space"}) {
    ASSERT_TRUE(xKey(key));
    ASSERT_TRUE(inStepPast(last)) << key << " did not scroll the page: " << offset() << " " << pageOffset();
    last = offset();
  }
  ASSERT_TRUE(xKey("End"));
  double end = model().contentSize().height - page->bounds().height();
  EXPECT_TRUE(eventually([&] { return std::abs(offset() - end) <= 1 && pageOffset() == offset(); }))
      << "End is the page's end: " << offset() << " of " << end;
  ASSERT_TRUE(xKey("Home"));
  EXPECT_TRUE(eventually([&] { return offset() == 0 && pageOffset() == 0; })) << "Home is the page's top";
}

TEST_F(PageScrollTest, DraggingTheScrollBarScrollsThePage) {
  // WebKit's scroll bar at the page's right edge, its thumb at the top while the page is there.
  auto from = at(*page, {page->bounds().width() - 4, 8});
  auto to = at(*page, {page->bounds().width() - 4, 120});
  ASSERT_TRUE(testing_support::xDrag(from.xWindow, from.x, from.y, to.x, to.y));
  EXPECT_TRUE(inStepPast(0)) << "the page did not scroll: " << offset() << " " << pageOffset();
}

}  // namespace
