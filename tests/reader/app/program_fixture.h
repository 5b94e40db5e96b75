#pragma once
// What the program's tests share: the fixture that starts the program on a home with the fixture
// books, and what they look for in its pictures.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/reader/app/running_program.h"

namespace program_test {

// The fixture books and the titles the library shows for them, in the list's order.
extern const std::vector<std::string> kBooks;
extern const std::vector<std::string> kTitles;

class ProgramTest : public ::testing::Test {
 protected:
  explicit ProgramTest(const std::vector<std::string>& books = kBooks) : program_(books) {}
  void SetUp() override { ASSERT_TRUE(program_.start()) << program_.output(); }

  // Opens the book of the row with the title by a click on it; the page's web view once loaded.
  std::optional<Widget> open(const std::string& title);
  // The first shown widget that matches, once there is one.
  std::optional<Widget> shownWidget(const std::function<bool(const Widget&)>& matches) {
    return program_.waitForWidget([&](const Widget& widget) { return widget.shown() && matches(widget); });
  }
  // Highlights a word of the open page as a reader does: a double click selects it, the first item
  // of the selection menu ("Highlight") highlights it. The point of the word; none when a step did not happen.
  std::optional<std::pair<int, int>> highlightAWord(const Widget& page);

  RunningProgram program_;
};

// The middle of the widest word of the page's first paragraph, found in the picture.
std::optional<std::pair<int, int>> pointOnAWord(const Picture& picture, const Widget& page);
// How many pixels of the page area have the highlight's colour (the first style's).
int highlightPixels(RunningProgram& program, const Widget& page);

}  // namespace program_test
