// The page's selection menu: shown at the selection the user made, gone with the selection.
#include <gtest/gtest.h>

#include "platform/web/web_view.h"
#include "tests/support/scripted_engine.h"
#include "tests/support/ui_test.h"

namespace {

class SelectionMenuTest : public testing_support::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    auto owned = std::make_unique<testing_support::ScriptedEngine>();
    engine = owned.get();
    view = web::WebView::initWithFrame({{0, 0}, {320, 480}}, std::move(owned));
  }
  void TearDown() override {
    view.reset();
    UITest::TearDown();
  }

  testing_support::ScriptedEngine* engine = nullptr;
  std::shared_ptr<web::WebView> view;
};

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
