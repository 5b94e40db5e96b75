// What the reading window tells and shows around the page in the real program: the tooltips of the
// buttons drawn by a symbol alone, the find bar beside the page, the keyboard in a sheet, the texts of
// its panels drawn whole, and a popover in the dark style.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "tests/reader/app/program_fixture.h"

namespace {

using program_test::Picture;
using program_test::ProgramTest;
using program_test::Widget;

bool isButton(const Widget& widget) { return widget.type == "GtkButton" || widget.type == "GtkToggleButton"; }

TEST_F(ProgramTest, ButtonsDrawnByASymbolAloneTellWhatTheyDoInTooltips) {
  auto page = open("PuTTY User Manual");
  ASSERT_TRUE(page) << program_.output();
  // Every button of the window that shows no text has a tooltip; the toolbars' say what they do.
  std::vector<std::string> untold;
  std::set<std::string> told;
  for (const auto& widget : program_.widgets()) {
    if (!widget.shown() || !isButton(widget) || !widget.text.empty() || widget.within("GtkWindowControls")) continue;
    std::string tooltip = widget.detail("tooltip");
    if (tooltip.empty())
      untold.push_back(widget.ancestors + widget.type + " at " + std::to_string(widget.x) + "," + std::to_string(widget.y));
    else
      told.insert(tooltip);
  }
  EXPECT_THAT(untold, ::testing::IsEmpty());
  EXPECT_THAT(told, ::testing::IsSupersetOf({"Back", "Forward", "Previous Page", "Contents", "Next Page", "Find in Page",
                                             "Search Whole Document", "Reading Options", "Add"}));

  // GTK shows the tooltip where the pointer rests on the button.
  auto contents = shownWidget([](const Widget& widget) { return isButton(widget) && widget.detail("tooltip") == "Contents"; });
  ASSERT_TRUE(contents);
  ASSERT_TRUE(program_.hover(contents->xWindow, contents->centreX(), contents->centreY()));
  EXPECT_TRUE(shownWidget([](const Widget& widget) {
    return widget.type == "GtkLabel" && widget.within("GtkTooltipWindow") && widget.text == "Contents";
  })) << "no tooltip shown over the contents button";
}

TEST_F(ProgramTest, TheFindBarLeavesThePageBelowIt) {
  auto page = open("PuTTY User Manual");
  ASSERT_TRUE(page) << program_.output();
  auto webView = [](const Widget& widget) { return widget.shown() && widget.type == "WebKitWebView"; };
  ASSERT_TRUE(program_.waitForWidget([](const Widget& widget) {
    return widget.shown() && widget.type == "WebKitWebView" && widget.detail("focus") == "1";
  })) << "the opened page does not have the keyboard";
  ASSERT_TRUE(testing_support::xKey("ctrl+f"));
  auto bar = shownWidget([](const Widget& widget) { return widget.type == "GtkSearchBar" && widget.height > 0; });
  ASSERT_TRUE(bar) << "Ctrl+F did not show the find bar";
  // The page's top edge lies at the bar's bottom edge, its bottom where it was.
  std::optional<Widget> below = program_.waitForWidget(
      [&](const Widget& widget) { return webView(widget) && widget.y >= bar->y + bar->height; });
  ASSERT_TRUE(below) << "the find bar covers the page's top: bar " << bar->y << "+" << bar->height << ", page at "
                     << page->y;
  EXPECT_EQ(below->y, bar->y + bar->height);
  EXPECT_EQ(below->y + below->height, page->y + page->height);
  EXPECT_EQ(bar->y, page->y);

  // Closed with Escape, the page takes its whole place back.
  ASSERT_TRUE(testing_support::xKey("Escape"));
  EXPECT_TRUE(program_.waitForWidget(
      [&](const Widget& widget) { return webView(widget) && widget.y == page->y && widget.height == page->height; }))
      << "the page stays below a closed find bar";
}

// The keyboard in a sheet: Tab goes from the rename sheet's title field to its file-name field (two rows
// of a list), and goes round the sheet's own controls, never into the window under it.
TEST_F(ProgramTest, TabInTheRenameSheetReachesTheFileNameAndStaysInTheSheet) {
  ASSERT_TRUE(program_.chooseFromRowMenu("PuTTY User Manual", "document-edit-symbolic")) << program_.output();
  auto holding = [](const std::string& type, const std::string& text) {
    return [=](const Widget& widget) {
      return widget.mapped && widget.type == type && widget.text == text && widget.detail("focus") == "1";
    };
  };
  ASSERT_TRUE(program_.waitForWidget(holding("GtkText", "PuTTY User Manual")))
      << "the title field does not have the keyboard";
  ASSERT_TRUE(testing_support::xKey("Tab"));
  ASSERT_TRUE(program_.waitForWidget(holding("GtkText", "putty.chm")))
      << "Tab did not reach the file-name field; what has the keyboard: " << [&] {
           std::string holders;
           for (const auto& widget : program_.widgets())
             if (widget.detail("focus") == "1") holders += widget.type + " \"" + widget.text + "\" ";
           return holders;
         }();

  // Round the sheet twice: each Tab moves the keyboard to another of the sheet's four controls.
  const std::set<std::pair<std::string, std::string>> sheet = {
      {"GtkText", "PuTTY User Manual"}, {"GtkText", "putty.chm"}, {"GtkButton", "Cancel"}, {"GtkButton", "Done"}};
  std::pair<std::string, std::string> last{"GtkText", "putty.chm"};
  for (int press = 0; press < 8; ++press) {
    ASSERT_TRUE(testing_support::xKey("Tab"));
    auto now = program_.waitForWidget([&](const Widget& widget) {
      return widget.mapped && widget.detail("focus") == "1" && widget.type != "GtkApplicationWindow" &&
             std::pair(widget.type, widget.text) != last;
    });
    ASSERT_TRUE(now) << "Tab " << press + 1 << " left the keyboard where it was";
    last = {now->type, now->text};
    ASSERT_TRUE(sheet.count(last)) << "Tab " << press + 1 << " took the keyboard out of the sheet, to " << now->ancestors
                                   << now->type << " \"" << now->text << "\"";
  }
}

// The whole-book search's count of results, in its bar's fixed-width item, is drawn whole.
TEST_F(ProgramTest, TheWholeBookSearchsCountOfResultsIsDrawnWhole) {
  auto page = open("PuTTY User Manual");
  ASSERT_TRUE(page) << program_.output();
  auto search = shownWidget([](const Widget& widget) { return widget.detail("tooltip") == "Search Whole Document"; });
  ASSERT_TRUE(search && program_.click(*search));
  // The search field, clicked as a reader does before typing into it.
  auto field = shownWidget([](const Widget& widget) { return widget.within("GtkPopover") && widget.type == "GtkText"; });
  ASSERT_TRUE(field && program_.click(*field)) << "no search field";
  ASSERT_TRUE(testing_support::xType("session"));
  ASSERT_TRUE(shownWidget([](const Widget& widget) {
    return widget.within("GtkPopover") && widget.type == "GtkText" && widget.text == "session";
  })) << "the search field did not take the typing";
  ASSERT_TRUE(testing_support::xKey("Return"));
  // The count grows while the search runs, and a label whose text has just changed is laid out anew
  // in the next frame: the count must come to be drawn whole, and a width kept from a shorter text
  // never does.
  auto isCount = [](const Widget& widget) {
    return widget.shown() && widget.type == "GtkLabel" && widget.within("GtkPopover") && widget.text.size() > 8 &&
           widget.text.compare(widget.text.size() - 8, 8, " Results") == 0;
  };
  ASSERT_TRUE(shownWidget(isCount)) << "no count of results shown";
  std::optional<Widget> count;
  EXPECT_TRUE(testing_support::waitFor(
      [&] {
        count = std::nullopt;
        for (const auto& widget : program_.widgets())
          if (isCount(widget)) count = widget;
        return count && count->detail("cut") != "1";
      },
      program_test::kDeadline))
      << (count ? count->text + " is drawn cut in " + std::to_string(count->width) + "x" + std::to_string(count->height)
                : std::string("the count of results went away"));
}

// The program started with the dark style chosen in its reading options.
class DarkProgramTest : public ProgramTest {
 protected:
  DarkProgramTest() : ProgramTest({"putty.chm"}) {}
  void SetUp() override {
    std::ofstream(program_.home() / "preferences.json") << R"({"userInterfaceStyle": 2})";
    ProgramTest::SetUp();
  }
};

TEST_F(DarkProgramTest, APopoverInTheDarkStyleIsGreyNotBlack) {
  auto page = open("PuTTY User Manual");
  ASSERT_TRUE(page) << program_.output();
  auto button = shownWidget([](const Widget& widget) { return widget.detail("icon") == "format-text-rich-symbolic"; });
  ASSERT_TRUE(button && program_.click(*button));
  auto list = shownWidget([](const Widget& widget) { return widget.within("GtkPopover") && widget.type == "GtkScrolledWindow"; });
  ASSERT_TRUE(list) << "the reading options did not open";
  // The list's background between and beside its rows, and its bar: none of it black.
  int black = -1, all = list->width * list->height;
  EXPECT_TRUE(testing_support::waitFor(
      [&] {
        Picture picture = program_.picture(list->xWindow);
        if (picture.empty()) return false;
        black = picture.countNear(list->x, list->y, list->width, list->height, 0, 0, 0, 4);
        return black < all / 20;
      },
      program_test::kDeadline))
      << black << " of " << all << " pixels of the options list are black";
}

}  // namespace
