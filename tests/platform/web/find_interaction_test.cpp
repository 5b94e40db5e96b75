// The find navigator over a web view: when a text is searched from the page's start, when the page's
// matches are unmarked, and which answers count for the text being searched.
#include <gtest/gtest.h>

#include "platform/ui/find_interaction.h"
#include "tests/platform/web/scripted_web_view_test.h"

namespace {

using Requests = std::vector<std::string>;

using FindInteractionTest = ScriptedWebViewTest;

TEST_F(FindInteractionTest, ATextIsSearchedFromThePageStartOnlyWhileTheNavigatorShows) {
  EXPECT_FALSE(view->findInteraction());  // until find is enabled
  view->setFindInteractionEnabled(true);
  auto find = view->findInteraction();
  ASSERT_TRUE(find);

  find->setSearchText("alpha");
  find->findNext();
  EXPECT_EQ(engine->findRequests(), Requests{});  // hidden: nothing is searched
  find->presentFindNavigatorShowingReplace(false);
  EXPECT_TRUE(find->isFindNavigatorVisible());
  find->presentFindNavigatorShowingReplace(false);  // shown again: the text is searched anew
  find->findNext();
  runTurn();
  EXPECT_EQ(engine->findRequests(), (Requests{"finish", "find alpha", "finish", "find alpha", "next"}));
  EXPECT_EQ(find->answeredFinds(), 2u);  // the last search and its move

  // A new text starts again; answers still due for the old one are not its own.
  find->findNext();
  find->setSearchText("beta");
  runTurn();
  EXPECT_EQ(find->answeredFinds(), 1u);
  find->setSearchText("");
  find->findPrevious();
  find->dismissFindNavigator();
  EXPECT_FALSE(find->isFindNavigatorVisible());
  EXPECT_EQ(find->searchText(), "");
  EXPECT_EQ(engine->findRequests(), (Requests{"finish", "find alpha", "finish", "find alpha", "next", "next", "finish",
                                              "find beta", "finish", "finish"}));
}

}  // namespace
