// The reading screen's edit menus: the selection menu the page web view builds, the highlight menu
// and the colour picker of a highlight, with their images and what their actions do.
#include <gtest/gtest.h>

#include "platform/ui/edit_menu_interaction.h"
#include "reader/chm_menu_manager.h"
#include "reader/preferences.h"
#include "tests/reader/screen/highlights_fixture.h"

namespace reading_testing {
namespace {

using EditMenus = HighlightsTest;

// The image of each shown action: its symbol, and its tint when it is drawn in its own colours.
struct Shown {
  std::string symbol;
  std::optional<ui::Color> tint;
  // Defaults to Default, so expectations that leave it out match images with no colour rendering
  // set.
  ui::SymbolConfiguration::ColorRendering rendering = ui::SymbolConfiguration::ColorRendering::Default;
  // The defaulted comparison lets whole lists of images be compared with EXPECT_EQ.
  bool operator==(const Shown&) const = default;
};
// Collects each shown action's image in menu order. Along the way it checks that every action is
// image-only, with an empty title, and that an image has a tint exactly when it is drawn in its
// original colours.
std::vector<Shown> shown(const std::shared_ptr<ui::Menu>& menu) {
  std::vector<Shown> images;
  for (const auto& action : menu->shownActions()) {
    auto image = action->image();
    EXPECT_TRUE(image) << "an action without an image";
    // An action without an image is reported and skipped, so the rest can still be compared.
    if (!image) continue;
    EXPECT_TRUE(action->title().empty());
    bool original = image->renderingMode() == ui::ImageRenderingMode::AlwaysOriginal;
    EXPECT_EQ(original, image->tintColor().has_value()) << image->symbolName();
    images.push_back({image->symbolName(), image->tintColor(), image->symbolConfiguration().colorRendering});
  }
  return images;
}
// The colour of a style with the flag false, which is the colour the menu images here are tinted
// with.
ui::Color colour(int style) { return CHMAnnotation::colorForType(style, false); }

using Rendering = ui::SymbolConfiguration::ColorRendering;

TEST_F(EditMenus, TheSelectionMenuComesBeforeTheStandardEditMenuWithTheLastStylesImages) {
  openPage();
  struct Case {
    int lastStyle;
    std::vector<Shown> images;
  };
  // Style 5 gets plain outline images, and style 2 gets filled images in its own colour. The
  // bookmark and look-up images are the same for both.
  const Case cases[] = {
      {5, {{"underline"}, {"bubble.middle.bottom"}, {"bookmark"}, {"magnifyingglass"}}},
      {2, {{"circle.fill", colour(2)}, {"bubble.middle.bottom.fill", colour(2)}, {"bookmark"}, {"magnifyingglass"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastStyle);
    CHMPreferences().setLastAnnotationType(c.lastStyle);
    auto menu = screen->chmWebView()->selectionMenu();
    // There must be exactly two children: the screen's inline menu first and the standard edit
    // menu second.
    ASSERT_EQ(menu->children().size(), 2u);
    auto ours = std::dynamic_pointer_cast<ui::Menu>(menu->children()[0]);
    ASSERT_TRUE(ours);
    EXPECT_TRUE(ours->displaysInline());
    EXPECT_EQ(ours->identifier(), "");
    EXPECT_EQ(std::dynamic_pointer_cast<ui::Menu>(menu->children()[1])->identifier(), ui::kMenuIdentifierStandardEdit);
    EXPECT_EQ(shown(ours), c.images);
  }
}

TEST_F(EditMenus, BuildingTheSelectionMenuAgainAndAgainLeavesNoInteractionBehind) {
  openPage();
  // Each built menu adds one interaction to the view while it lives. The menu is released at the
  // end of each pass, so after five builds the count is back where it started.
  auto before = screen->view()->interactions().size();
  for (int i = 0; i < 5; ++i) {
    auto menu = screen->chmWebView()->selectionMenu();
    EXPECT_EQ(screen->view()->interactions().size(), before + 1);  // its manager's, while the menu lives
  }
  EXPECT_EQ(screen->view()->interactions().size(), before);
}

TEST_F(EditMenus, HighlightFromTheSelectionMenuOpensTheColourPickerAtTheNewHighlight) {
  openPage();
  CHMPreferences().setLastAnnotationType(1);
  page.selectedText = "quick";
  // The page answers the highlight request with one range over characters 4 to 9, and measures
  // that range at this rect, which is where the picker is placed.
  page.annotateAnswer = base::Value(base::Array{rangeDictionary(4, 9, "quick")}).toJSON();
  page.rects[chars(4, 9)] = ui::Rect{{60, 200}, {80, 20}};
  auto menu = screen->chmWebView()->selectionMenu();
  // The first shown action is the one that highlights the selection.
  menu->shownActions()[0]->perform();
  auto interaction = screen->menuManager()->menuInteraction();
  EXPECT_FALSE(interaction->isMenuPresented());  // not before the selection has gone
  // After 0.1 s the selection has gone and the picker is shown.
  advance(0.1);
  ASSERT_TRUE(interaction->isMenuPresented());
  EXPECT_EQ(interaction->presentedConfiguration()->identifier, kCHMMenuIdCurrentAnnotationColorPicker);
  auto rect = screen->rectInRootViewForDOMTextRange(*range(4, 9, "quick"));
  ASSERT_TRUE(rect);
  // The picker points at the new highlight's rect origin and targets the whole rect.
  EXPECT_EQ(interaction->presentedConfiguration()->sourcePoint, rect->origin);
  EXPECT_EQ(interaction->presentedTargetRect(), *rect);
  // With last style 1, entry 1 shows the ringed circle that marks the current style. Underline is
  // drawn monochrome while it is not the current style.
  EXPECT_EQ(shown(interaction->presentedMenu()),
            (std::vector<Shown>{{"circle.fill", colour(0)},
                                {"circle.circle.fill", colour(1)},
                                {"circle.fill", colour(2)},
                                {"circle.fill", colour(3)},
                                {"circle.fill", colour(4)},
                                {"underline", std::nullopt, Rendering::Monochrome}}));

  // A style from the picker restyles the highlight and becomes the next one's.
  ASSERT_TRUE(interaction->simulatePickAction(interaction->presentedMenu()->shownActions()[5]));
  // Picking entry 5, underline, restyles the stored highlight and records 5 as the last style.
  runTurn();
  ASSERT_EQ(highlights().size(), 1u);
  EXPECT_EQ(highlights()[0]->type(), 5);
  EXPECT_EQ(CHMPreferences().lastAnnotationType(), 5);
  // Reopening the picker shows underline, now the current style, in multicolor.
  screen->showColorPickerMenuForCurrentAnnotation();
  EXPECT_EQ(shown(interaction->presentedMenu())[5], (Shown{"underline", std::nullopt, Rendering::Multicolor}));
}

TEST_F(EditMenus, AFailedHighlightShowsTheAlertAndNoPicker) {
  openPage();
  // An empty list means the page made no range, so the action ends in the failure alert and no
  // picker is shown.
  page.annotateAnswer = "[]";
  auto menu = screen->chmWebView()->selectionMenu();
  menu->shownActions()[0]->perform();
  runTurn();
  ASSERT_TRUE(presentedAlert());
  EXPECT_EQ(presentedAlert()->title(), "Fail to highlight");
  EXPECT_FALSE(screen->menuManager()->menuInteraction()->isMenuPresented());
}

TEST_F(EditMenus, TheHighlightMenuActsOnTheSelectedHighlightAsTheStoreHasItWhenPicked) {
  // Style 5 (underline) and style 2 are chosen because the note action is drawn differently for
  // each.
  auto underlined = addHighlight("U", 0, 4, 5, "", std::chrono::system_clock::now());
  auto pink = addHighlight("P", 10, 14, 2, "", std::chrono::system_clock::now());
  openPage();
  auto interaction = screen->menuManager()->menuInteraction();
  struct Case {
    std::shared_ptr<CHMAnnotation> highlight;
    Shown note;
  };
  // Underline gets the outline note bubble, and a coloured style gets the filled bubble in its own
  // colour.
  const Case cases[] = {{underlined, {"bubble.middle.bottom"}}, {pink, {"bubble.middle.bottom.fill", colour(2)}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.highlight->id());
    screen->setSelectedAnnotation(c.highlight);
    screen->showMenuForCurrentAnnotation();
    ASSERT_TRUE(interaction->isMenuPresented());
    EXPECT_EQ(interaction->presentedConfiguration()->identifier, kCHMMenuIdCurrentAnnotation);
    // The highlight menu's order is: colours, delete, note, look up, share.
    EXPECT_EQ(shown(interaction->presentedMenu()),
              (std::vector<Shown>{{"paintpalette", std::nullopt, Rendering::Multicolor},
                                  {"trash"},
                                  c.note,
                                  {"magnifyingglass"},
                                  {"square.and.arrow.up"}}));
  }

  // Colours: the picker replaces the menu.
  auto actions = interaction->presentedMenu()->shownActions();
  // Index 0, the palette, replaces the shown menu with the picker on the same interaction.
  ASSERT_TRUE(interaction->simulatePickAction(actions[0]));
  EXPECT_EQ(interaction->presentedConfiguration()->identifier, kCHMMenuIdCurrentAnnotationColorPicker);
  // Share and look up show their sheets at the highlight.
  screen->showMenuForCurrentAnnotation();
  // Index 4 is share. Its sheet's message is the selected highlight's text, which addHighlight
  // made "text P".
  ASSERT_TRUE(interaction->simulatePickAction(interaction->presentedMenu()->shownActions()[4]));
  runTurn();
  ASSERT_TRUE(presentedAlert());
  EXPECT_EQ(presentedAlert()->message(), "text P");
  tapInAlert("Cancel");
  runTurn();
  screen->showMenuForCurrentAnnotation();
  // Index 3 is look up, and its sheet is titled with the highlight's text.
  ASSERT_TRUE(interaction->simulatePickAction(interaction->presentedMenu()->shownActions()[3]));
  runTurn();
  ASSERT_TRUE(presentedAlert());
  EXPECT_EQ(presentedAlert()->title(), "text P");
  tapInAlert("Cancel");
  runTurn();

  // A menu still open on a highlight that has gone meanwhile (a restore, a sync) does nothing.
  screen->showMenuForCurrentAnnotation();
  // These actions are captured before pink is deleted and saved, so they belong to a menu whose
  // highlight is gone.
  auto stale = interaction->presentedMenu()->shownActions();
  context()->deleteObject(pink);
  context()->save();
  runTurn();
  // Index 1, delete, on the stale menu removes nothing more. It only clears the selection, and the
  // underlined highlight is left.
  ASSERT_TRUE(interaction->simulatePickAction(stale[1]));
  runTurn();
  EXPECT_FALSE(screen->selectedAnnotation());
  EXPECT_EQ(highlights().size(), 1u);

  // Delete removes the selected one.
  screen->setSelectedAnnotation(underlined);
  screen->showMenuForCurrentAnnotation();
  // With a live selection, index 1 deletes the highlight.
  ASSERT_TRUE(interaction->simulatePickAction(interaction->presentedMenu()->shownActions()[1]));
  runTurn();
  EXPECT_TRUE(highlights().empty());
}

TEST_F(EditMenus, ATappedHighlightInThePageOpensItsMenu) {
  auto highlight = addHighlight("T", 0, 4, 0, "", std::chrono::system_clock::now());
  openPage();
  // A navigation to the annotation URL with id T selects highlight T. After the 0.1 s delay the
  // highlight menu is presented.
  engine().simulateNavigation({*base::URL::URLWithString("wpjkit://jscall-to-webview/annotation?id=T"),
                               web::NavigationType::Other, true, true});
  runTurn();
  advance(0.1);
  EXPECT_EQ(screen->selectedAnnotation(), highlight);
  auto interaction = screen->menuManager()->menuInteraction();
  ASSERT_TRUE(interaction->isMenuPresented());
  EXPECT_EQ(interaction->presentedConfiguration()->identifier, kCHMMenuIdCurrentAnnotation);
}

}  // namespace
}  // namespace reading_testing
