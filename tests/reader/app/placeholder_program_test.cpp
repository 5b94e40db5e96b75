// Screens with nothing to show yet: an empty library and a reading area without a book.
#include <gtest/gtest.h>

#include "tests/reader/app/program_fixture.h"

namespace {

using program_test::Picture;
using program_test::ProgramTest;
using program_test::Widget;

class EmptyLibraryTest : public ProgramTest {
 protected:
  EmptyLibraryTest() : ProgramTest({}) {}
};

TEST_F(EmptyLibraryTest, TheLibraryAndTheReadingAreaShowTheirPlaceholders) {
  auto list = shownWidget([](const Widget& widget) { return widget.type == "GtkListView"; });
  auto page = shownWidget([](const Widget& widget) { return widget.type == "WebKitWebView"; });
  ASSERT_TRUE(list && page);
  auto label = [&](const std::string& text) {
    return shownWidget([&](const Widget& widget) { return widget.type == "GtkLabel" && widget.text == text; });
  };
  auto title = label("No Documents");
  auto description = label("Tap the “+” button to add documents.");
  ASSERT_TRUE(title) << "the library's placeholder has no title shown";
  ASSERT_TRUE(description) << "the library's placeholder has no description shown";
  // Both lie in the library's column, the description on a line or two of its width.
  for (const auto& shown : {*title, *description}) {
    EXPECT_GE(shown.x, list->x) << shown.text;
    EXPECT_LE(shown.x + shown.width, list->x + list->width) << shown.text;
  }
  EXPECT_GT(description->width, list->width / 2);
  EXPECT_LT(description->height, 3 * title->height);

  // The placeholder's picture is drawn above the title, and the reading area's own placeholder shows
  // it in the middle of the area.
  double aboveTitle = 0, readingArea = 0;
  EXPECT_TRUE(testing_support::waitFor(
      [&] {
        Picture picture = program_.picture(list->xWindow);
        if (picture.empty()) return false;
        aboveTitle = picture.inkShare(list->x, title->y - 140, list->width, 120);
        readingArea = picture.inkShare(page->centreX() - 100, page->centreY() - 150, 200, 250);
        return aboveTitle > 0.02 && readingArea > 0.02;
      },
      program_test::kDeadline))
      << "share of the areas not in their background colour, above the title: " << aboveTitle
      << ", in the reading area: " << readingArea;
}

}  // namespace
