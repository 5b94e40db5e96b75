// The reading options as a person uses them in the real program: opened from the reading screen's
// toolbar, scrolled with the wheel and clicked through XTEST, read through what GTK shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/reader/app/running_program.h"

namespace {

using program_test::kDeadline;
using program_test::RunningProgram;
using program_test::Widget;

bool inOptions(const Widget& widget) { return widget.shown() && widget.within("GtkPopover"); }

class ReadingOptionsProgramTest : public ::testing::Test {
 protected:
  ReadingOptionsProgramTest() : program_({"putty.chm"}) {}
  void SetUp() override { ASSERT_TRUE(program_.start()) << program_.output(); }

  // Opens the book, then the options popover from the toolbar; its list once shown.
  std::optional<Widget> openOptions() {
    auto row = program_.waitForRow("PuTTY User Manual");
    if (!row || !program_.click(*row) || !program_.waitForLoadedPage()) return std::nullopt;
    auto button = program_.waitForWidget(
        [](const Widget& widget) { return widget.shown() && widget.detail("icon") == "format-text-rich-symbolic"; });
    if (!button || !program_.click(*button)) return std::nullopt;
    return program_.waitForWidget(
        [](const Widget& widget) { return inOptions(widget) && widget.type == "GtkScrolledWindow"; });
  }

  // The texts of the options list and where they are drawn (top edges), once two looks agree: the
  // list has come to rest.
  std::vector<std::pair<std::string, int>> restingRows() {
    std::vector<std::pair<std::string, int>> last, now;
    testing_support::waitFor(
        [&] {
          last = std::exchange(now, {});
          for (const auto& widget : program_.widgets())
            if (inOptions(widget) && widget.type == "GtkLabel" && widget.within("GtkListView") && !widget.text.empty())
              now.emplace_back(widget.text, widget.y);
          std::sort(now.begin(), now.end());
          return !now.empty() && now == last;
        },
        kDeadline);
    return now;
  }

  // The toggle buttons of the row whose title is `title`, left to right; none while the row is not
  // wholly inside the list (GTK scrolls a row that is clicked into view).
  std::vector<Widget> buttonsOfRow(const std::string& title, const Widget& list) {
    std::vector<Widget> buttons;
    std::optional<Widget> label;
    auto all = program_.widgets();
    for (const auto& widget : all)
      if (inOptions(widget) && widget.type == "GtkLabel" && widget.text == title) label = widget;
    if (!label || label->y < list.y || label->y + label->height > list.y + list.height) return buttons;
    for (const auto& widget : all)
      if (inOptions(widget) && widget.type == "GtkToggleButton" && widget.centreY() > label->y &&
          widget.centreY() < label->y + label->height)
        buttons.push_back(widget);
    std::sort(buttons.begin(), buttons.end(), [](const Widget& a, const Widget& b) { return a.x < b.x; });
    return buttons;
  }

  RunningProgram program_;
};

// Each option written reloads its row; GTK must keep the list where it is, or the next click lands on
// another row. At every place the wheel brings the list to, two rows are clicked in a row at the
// places they were drawn before the first click.
TEST_F(ReadingOptionsProgramTest, AClickAfterAChangeLandsOnTheRowClicked) {
  auto list = openOptions();
  ASSERT_TRUE(list) << "the options popover did not open\n" << program_.output();

  double lineHeight = 1.5;
  int clicked = 0;
  auto shown = restingRows();
  for (int notch = 0; notch < 8; ++notch) {
    SCOPED_TRACE("wheel notches: " + std::to_string(notch));
    auto fontSize = buttonsOfRow("Font Size", *list), height = buttonsOfRow("Line Height", *list);
    if (fontSize.size() == 2 && height.size() == 2) {
      ++clicked;
      // "Custom" shows the size buttons beside it; the rows stay where they were drawn.
      ASSERT_EQ(fontSize[1].text, "Custom");
      ASSERT_TRUE(program_.click(fontSize[1]));
      ASSERT_TRUE(testing_support::waitFor([&] { return buttonsOfRow("Font Size", *list).size() == 4; }, kDeadline))
          << "the size buttons did not appear";
      EXPECT_EQ(restingRows(), shown) << "the list moved after the font size's mode changed";

      // The next click, at the place the line height's plus was drawn before, reaches it.
      ASSERT_TRUE(program_.click(height[1]));
      lineHeight += 0.1;
      EXPECT_TRUE(testing_support::waitFor(
          [&] {
            auto stored = program_.storedPreference("lineHeight");
            return stored && std::abs(std::stod(*stored) - lineHeight) < 0.01;
          },
          kDeadline))
          << "the line height is " << program_.storedPreference("lineHeight").value_or("none") << ", not " << lineHeight;
      EXPECT_EQ(program_.storedPreference("fontSizeFollowsSystem"), "false");
      EXPECT_EQ(restingRows(), shown) << "the list moved after the line height changed";
      if (HasFailure()) return;

      // Back to "System" (narrower now, beside the size buttons).
      auto modes = buttonsOfRow("Font Size", *list);
      ASSERT_EQ(modes.size(), 4u);
      ASSERT_TRUE(program_.click(modes[0]));
      ASSERT_TRUE(testing_support::waitFor([&] { return buttonsOfRow("Font Size", *list).size() == 2; }, kDeadline))
          << "the size buttons did not go";
    }
    ASSERT_TRUE(program_.wheel(list->xWindow, list->centreX(), list->centreY(), 1));
    auto next = restingRows();
    if (next == shown) break;  // the list's end
    shown = next;
  }
  EXPECT_GE(clicked, 2) << "the font size and line height rows were seldom wholly in view";
}

}  // namespace
