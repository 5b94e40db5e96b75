#include "tests/platform/gtk/presenter_fixture.h"

namespace {

using testing_support::xClick;
using testing_support::xKey;
using testing_support::xType;

using namespace presenter_testing;

// The find navigator of the fixture's web view, on a page with the word twice.
class FindBarTest : public PresenterTest {
 protected:
  std::shared_ptr<ui::FindInteraction> find;

  void SetUp() override {
    PresenterTest::SetUp();
    ASSERT_TRUE(loadPage("<html><body><p id='first'>one needle</p><p id='second'>two needle</p></body></html>"))
        << "the page did not load";
    page->setFindInteractionEnabled(true);
    find = page->findInteraction();
  }

  gtk::Presenter::WidgetState bar() {
    return presenter.findBarState(*find).value_or(gtk::Presenter::WidgetState{});
  }
  // The paragraph that holds the page's selection (where the current match is); empty for none.
  std::string selectedParagraph() {
    std::optional<std::string> answer;
    page->evaluateJavaScript(
        "(() => { const s = getSelection(); return s.rangeCount && s.toString() ? "
        "s.anchorNode.parentElement.id : ''; })()",
        [&](std::optional<base::Value> value) { answer = value && value->string() ? *value->string() : "?"; });
    eventually([&] { return answer.has_value(); });
    return answer.value_or("");
  }
};

// Typing, Enter and Escape are real keys through XTEST.
TEST_F(FindBarTest, TheBarSearchesMovesAndDismissesThroughTheModel) {
  find->presentFindNavigatorShowingReplace(false);
  ASSERT_TRUE(eventually([&] { return bar().visible && bar().focused; })) << "the find bar did not appear";
  EXPECT_EQ(bar().kind, "GtkSearchBar");
  // Over the top of the page, once GTK has laid it out.
  ASSERT_TRUE(eventually([&] {
    return bar().frame.origin == page->frame().origin && bar().frame.width() == page->frame().width();
  })) << bar().frame.origin.y << " " << bar().frame.width();

  auto origin = presenter.nativePoint(*window, {bar().frame.minX() + bar().frame.width() * 0.3, bar().frame.midY()});
  ASSERT_TRUE(origin);
  ASSERT_TRUE(xClick(origin->xWindow, origin->x, origin->y));
  ASSERT_TRUE(xType("needle"));
  EXPECT_TRUE(eventually([&] { return find->searchText() == "needle"; })) << find->searchText();
  EXPECT_TRUE(eventually([&] { return selectedParagraph() == "first"; })) << "the first match was not marked";

  ASSERT_TRUE(xKey("Return"));
  EXPECT_TRUE(eventually([&] { return selectedParagraph() == "second"; })) << "Enter did not move to the next match";
  ASSERT_TRUE(xKey("shift+Return"));
  EXPECT_TRUE(eventually([&] { return selectedParagraph() == "first"; })) << "Shift+Enter did not move back";

  ASSERT_TRUE(xKey("Escape"));
  EXPECT_TRUE(eventually([&] { return !find->isFindNavigatorVisible(); })) << "Escape did not dismiss the navigator";
  RunLoop::main().runFor(0);
  EXPECT_FALSE(presenter.findBarState(*find));
  EXPECT_EQ(find->searchText(), "needle");  // the text stays for the next time
}

TEST_F(FindBarTest, TheBarFollowsTheModelsNavigator) {
  // The page's widget: it starts below the bar while the bar shows, so no line of the page hides under it.
  auto pageWidget = [&] { return presenter.widgetState(*page).value_or(gtk::Presenter::WidgetState{}).frame; };
  auto belowTheBar = [&] {
    ui::Rect shown = pageWidget();
    return bar().frame.height() > 0 && shown.minY() == bar().frame.maxY() && shown.maxY() == page->frame().maxY();
  };
  find->setSearchText("needle");
  find->presentFindNavigatorShowingReplace(false);
  ASSERT_TRUE(eventually([&] { return bar().visible; })) << "the find bar did not appear";
  EXPECT_EQ(bar().text, "needle");  // shown with the model's text
  EXPECT_TRUE(eventually([&] { return selectedParagraph() == "first"; }));
  EXPECT_TRUE(eventually(belowTheBar)) << "the page starts at " << pageWidget().minY() << " under a bar to "
                                       << bar().frame.maxY();

  // The program moves the page: the bar goes with it, and the page stays below it.
  page->setFrame({{0, 320}, {600, 160}});
  EXPECT_TRUE(eventually([&] { return bar().frame.origin == (ui::Point{0, 320}) && bar().frame.width() == 600; }));
  EXPECT_TRUE(eventually(belowTheBar)) << pageWidget().minY() << " " << bar().frame.maxY();

  find->dismissFindNavigator();
  RunLoop::main().runFor(0);
  EXPECT_FALSE(presenter.findBarState(*find));
  EXPECT_TRUE(eventually([&] { return pageWidget() == page->frame(); })) << "the page did not take its whole frame back";
}

}  // namespace
