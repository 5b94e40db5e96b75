// The page's selection menu: shown at the selection the user made, gone with the selection.
#include <gtest/gtest.h>

#include "tests/platform/web/scripted_web_view_test.h"

namespace {

using SelectionMenuTest = ScriptedWebViewTest;

TEST_F(SelectionMenuTest, TheMenuShowsAtEachSelectionMadeAndGoesWithTheSelection) {
  engine->simulateSelection(std::nullopt);  // nothing was shown: nothing to take away
  EXPECT_FALSE(view->selectionMenuInteraction());

  engine->simulateSelection(ui::Rect{{40, 100}, {60, 18}});
  auto menu = view->selectionMenuInteraction();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->view().get(), view.get());
  ASSERT_TRUE(menu->isMenuPresented());
  EXPECT_EQ(menu->presentedTargetRect(), (ui::Rect{{40, 100}, {60, 18}}));
  // The view's own selection menu: the standard edit menu with Copy.
  auto edit = std::dynamic_pointer_cast<ui::Menu>(menu->presentedMenu()->children().back());
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->identifier(), ui::kMenuIdentifierStandardEdit);

  // A new selection moves the menu; the selection's end takes it away.
  engine->simulateSelection(ui::Rect{{10, 300}, {90, 18}});
  EXPECT_EQ(view->selectionMenuInteraction(), menu);
  EXPECT_EQ(menu->presentedTargetRect(), (ui::Rect{{10, 300}, {90, 18}}));
  engine->simulateSelection(std::nullopt);
  EXPECT_FALSE(menu->isMenuPresented());
}

}  // namespace
