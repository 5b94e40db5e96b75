#include <gtest/gtest.h>

#include "engine/search_summary.h"
#include "platform/base/strings.h"

TEST(SearchSummary, TableOfSummaries) {
  struct Case {
    std::string text;
    base::Range match;
    std::string summary;
    base::Range inSummary;
  };
  const std::string letters = "abcdefghijklmnopqrstuvwxyzabcdTERMabcdefghijklmnopqrstuvwxyz";
  const Case cases[] = {
      // Window from 10: "…", 20 characters, the match, 20 characters, "…".
      {letters, {30, 4}, "…" + letters.substr(10, 44) + "…", {21, 4}},
      // The match's own line, trimmed, from a window of three lines.
      {"first line\n  the second TERM line\nthird", {24, 4}, "the second TERM line…", {11, 4}},
      // A match at the very start carries a leading mark.
      {"TERM then more text here.", {0, 4}, "…TERM then more text here.…", {1, 4}},
      // Near the start the window begins at 0, which always carries a mark.
      {"xx, some TERM text, more and more words follow", {9, 4}, "…xx, some TERM text, more and more words foll…", {10, 4}},
      // A line after a line break and ending in punctuation carries no marks.
      {"previous line\nSome TERM here.\nnext", {19, 4}, "Some TERM here.", {5, 4}},
  };
  for (const auto& c : cases) {
    base::Range in;
    std::u16string summary = CHMSummaryForTermRange(c.match, base::toUTF16(c.text), &in);
    EXPECT_EQ(base::fromUTF16(summary), c.summary) << c.text;
    EXPECT_EQ(in, c.inSummary) << c.text;
  }
}

TEST(SearchSummary, NeverSplitsPairsOrUnderflows) {
  // An emoji just at the window's edge stays whole.
  std::u16string text = base::toUTF16("😀" + std::string(19, 'a') + "TERM" + std::string(19, 'b') + "😀");
  base::Range in;
  std::u16string summary = CHMSummaryForTermRange({21, 4}, text, &in);
  EXPECT_TRUE(base::isValidUTF8(base::fromUTF16(summary)));
  EXPECT_EQ(base::fromUTF16(summary).find("\xEF\xBF\xBD"), std::string::npos);
  EXPECT_EQ(summary.substr(in.location, in.length), u"TERM");
  // A match that starts with blanks (preformatted text) is trimmed, not underflowed.
  std::u16string pre = u"     x = 1";
  summary = CHMSummaryForTermRange({1, 5}, pre, &in);
  EXPECT_EQ(summary, u"x = 1\u2026");
  EXPECT_EQ(in, (base::Range{0, 1}));
}
