#include "tests/reader/app/program_fixture.h"

#include <algorithm>

namespace program_test {

const std::vector<std::string> kBooks{"putty.chm", "kusamakura.epub", "childrens-literature.epub",
                                      "regime-anticancer-arabic.epub"};
const std::vector<std::string> kTitles{"草枕", "Children's Literature", "Le Vrai Régime anti-cancer", "PuTTY User Manual"};

std::optional<Widget> ProgramTest::open(const std::string& title) {
  auto row = program_.waitForRow(title);
  if (!row || !program_.click(*row)) return std::nullopt;
  return program_.waitForLoadedPage();
}

std::optional<std::pair<int, int>> ProgramTest::highlightAWord(const Widget& page) {
  std::optional<std::pair<int, int>> word;
  if (!testing_support::waitFor(
          [&] {
            Picture picture = program_.picture(page.xWindow);
            word = picture.empty() ? std::nullopt : pointOnAWord(picture, page);
            return word.has_value();
          },
          kDeadline))
    return std::nullopt;
  if (!program_.doubleClick(page.xWindow, word->first, word->second)) return std::nullopt;
  // Clicked once the menu stands still, as a reader clicks what has settled on the screen.
  bool clicked = program_.clickSteady([](const Widget& widget) {
    return widget.shown() && widget.within("GtkPopoverMenu") && widget.detail("tooltip") == "Highlight";
  });
  return clicked ? word : std::nullopt;
}

// On the second line of text (the first is the book's heading), words being runs of inked columns
// (dark in every channel, so not a link's blue) with less than a space between them. The page's
// right edge, where the scroll indicator shows, is left out.
std::optional<std::pair<int, int>> pointOnAWord(const Picture& picture, const Widget& page) {
  constexpr int kIndicator = 40;
  const int bottomEdge = std::min(page.y + page.height, picture.height),
            rightEdge = std::min(page.x + page.width - kIndicator, picture.width);
  auto ink = [&](int x, int y) {
    const std::uint8_t* p = picture.at(x, y);
    return p[0] < 150 && p[1] < 150 && p[2] < 150;
  };
  auto inkedRow = [&](int y) {
    for (int x = page.x; x < rightEdge; ++x)
      if (ink(x, y)) return true;
    return false;
  };
  int lines = 0;
  for (int y = page.y; y < bottomEdge; ++y) {
    if (!inkedRow(y)) continue;
    // A line's rows, across the gaps of a row or two that thin strokes leave.
    int bottom = y;
    while ((bottom + 1 < bottomEdge && inkedRow(bottom + 1)) || (bottom + 2 < bottomEdge && inkedRow(bottom + 2))) ++bottom;
    if (++lines < 2) {
      y = bottom;
      continue;
    }
    auto inkedColumn = [&](int x) {
      for (int row = y; row <= bottom; ++row)
        if (ink(x, row)) return true;
      return false;
    };
    constexpr int kSpace = 4;
    int bestLeft = -1, bestRight = -1;
    for (int x = page.x; x < rightEdge; ++x) {
      if (!inkedColumn(x)) continue;
      int right = x;
      for (int next = x + 1; next < rightEdge && next <= right + kSpace; ++next)
        if (inkedColumn(next)) right = next;
      if (right - x > bestRight - bestLeft) bestLeft = x, bestRight = right;
      x = right;
    }
    if (bestLeft < 0) return std::nullopt;
    return std::pair{(bestLeft + bestRight) / 2, (y + bottom) / 2};
  }
  return std::nullopt;
}

int highlightPixels(RunningProgram& program, const Widget& page) {
  Picture picture = program.picture(page.xWindow);
  return picture.empty() ? 0 : picture.countNear(page.x, page.y, page.width, page.height, 255, 236, 64, 12);
}

}  // namespace program_test
