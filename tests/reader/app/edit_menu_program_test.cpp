// The edit menus of the page: the highlight style picker that opens on a new highlight, and the
// menu of a highlight the reader clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "tests/reader/app/program_fixture.h"
#include "tests/support/screen_capture.h"

namespace {

using program_test::kDeadline;
using program_test::Picture;
using program_test::ProgramTest;
using program_test::Widget;

bool isMenuItem(const Widget& widget, const std::string& tooltip) {
  return widget.within("GtkPopoverMenu") && widget.detail("tooltip") == tooltip;
}

TEST_F(ProgramTest, TheStylePickerShowsEachStyleInItsOwnColour) {
  auto page = open("PuTTY User Manual");
  ASSERT_TRUE(page) << program_.output();
  ASSERT_TRUE(highlightAWord(*page)) << "no word of the page could be highlighted through its selection menu";

  // A new highlight opens the picker: five coloured discs (the style in use ringed) and the underline.
  // The underline is drawn in the menu's text colour, some dark grey.
  struct Style {
    std::string name;
    std::array<std::uint8_t, 3> colour;
    int tolerance;
  };
  const std::vector<Style> styles{{"Yellow", {255, 236, 64}, 16},  {"Blue", {159, 208, 252}, 16},
                                  {"Pink", {237, 166, 226}, 16},   {"Green", {212, 237, 55}, 16},
                                  {"Purple", {196, 150, 255}, 16}, {"Underline", {50, 50, 50}, 50}};
  for (const auto& style : styles)
    ASSERT_TRUE(shownWidget([&](const Widget& widget) { return isMenuItem(widget, style.name); }))
        << "the picker shows no item " << style.name;
  // Each item's pixels, where the item is now: the menu may still be settling when it first shows.
  std::vector<int> inColour(styles.size());
  EXPECT_TRUE(testing_support::waitFor(
      [&] {
        auto shown = program_.widgets();
        for (std::size_t i = 0; i < styles.size(); ++i) {
          auto item = std::find_if(shown.begin(), shown.end(),
                                   [&](const Widget& widget) { return widget.shown() && isMenuItem(widget, styles[i].name); });
          Picture picture = item == shown.end() ? Picture{} : program_.picture(item->xWindow);
          const auto& [r, g, b] = styles[i].colour;
          inColour[i] = picture.empty() ? 0
                                        : picture.countNear(item->x, item->y, item->width, item->height, r, g, b,
                                                            styles[i].tolerance);
        }
        return std::all_of(inColour.begin(), inColour.end(), [](int n) { return n > 20; });
      },
      kDeadline))
      << "pixels of each item in its style's colour: " << ::testing::PrintToString(inColour);
}

TEST_F(ProgramTest, AClickOnAHighlightOpensItsMenuAtTheHighlight) {
  auto page = open("PuTTY User Manual");
  ASSERT_TRUE(page) << program_.output();
  auto word = highlightAWord(*page);
  ASSERT_TRUE(word) << "no word of the page could be highlighted through its selection menu";
  auto isPicker = [](const Widget& widget) { return isMenuItem(widget, "Underline"); };
  ASSERT_TRUE(shownWidget(isPicker));
  ASSERT_TRUE(testing_support::xKey("Escape"));
  ASSERT_TRUE(program_.waitForNoWidget([&](const Widget& widget) { return widget.shown() && isPicker(widget); }));

  // One click on the highlight opens its menu, over the highlight.
  ASSERT_TRUE(program_.click(page->xWindow, word->first, word->second));
  auto remove = shownWidget([](const Widget& widget) { return isMenuItem(widget, "Delete"); });
  ASSERT_TRUE(remove) << "one click on the highlight did not open its menu";
  auto menu = shownWidget([&](const Widget& widget) { return widget.type == "GtkPopoverMenu" && widget.xWindow == remove->xWindow; });
  auto menuAt = testing_support::windowOnScreen(remove->xWindow), pageAt = testing_support::windowOnScreen(page->xWindow);
  ASSERT_TRUE(menu && menuAt && pageAt);
  int centreX = menuAt->x - pageAt->x + menu->x + menu->width / 2;
  int bottom = menuAt->y - pageAt->y + menu->y + menu->height;
  EXPECT_NEAR(centreX, word->first, 60) << "the menu's middle against the highlighted word's";
  EXPECT_GE(bottom, word->second - 40) << "the menu's bottom edge lies far above the highlighted line";
  EXPECT_LE(bottom, word->second + 10) << "the menu covers the highlighted line";
}

}  // namespace
