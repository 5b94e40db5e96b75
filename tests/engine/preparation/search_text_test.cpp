#include <gtest/gtest.h>

#include "engine/search_matching.h"
#include "engine/search_summary.h"
#include "platform/base/strings.h"

namespace {
std::vector<CHMRange> find(const char* term, const char* text) {
  return CHMTermMatcher(term).rangesIn(base::toUTF16(text));
}
}  // namespace

TEST(SearchMatching, TableOfMatches) {
  struct Case {
    const char* term;
    const char* text;
    std::vector<CHMRange> expected;
  };
  const Case cases[] = {
      {"ab", "ababab", {{0, 2}, {2, 2}, {4, 2}}},
      {"aa", "aaaa", {{0, 2}, {2, 2}}},
      {"SEARCH", "search and Search", {{0, 6}, {11, 6}}},
      {"café", "un cafe\xCC\x81 noir", {{3, 5}}},          // decomposed text, composed term
      {"cafe\xCC\x81", "CAFÉ", {{0, 4}}},                  // composed text, decomposed term
      {"cafe", "café", {}},                                // an accent is not dropped
      {"strasse", "Die Straße", {{4, 6}}},                 // full case folding
      {"s", "ß", {}},                                      // half of a folded character is no match
      {"日本", "これは日本語の日本です", {{3, 2}, {7, 2}}},  // no word breaks needed
      {"x", "😀x😀X", {{2, 1}, {5, 1}}},                   // positions in UTF-16 units
      {"", "anything", {}},
      {"none", "", {}},
      {"\xEF\xAC\x81nd", "A FIND", {{2, 4}}},              // a ligature term folds to ASCII
      {"é", "cafe", {}},                                   // a non-ASCII term in ASCII text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find(c.term, c.text), c.expected) << c.term << " in " << c.text;
    // ASCII text takes the path that searches it as it stands, with the same answers.
    if (CHMIsASCII(c.text)) EXPECT_EQ(CHMTermMatcher(c.term).rangesInASCII(c.text), c.expected) << c.term << " in " << c.text;
  }
}

TEST(SearchSummary, TableOfSummaries) {
  struct Case {
    std::string text;
    CHMRange match;
    std::string summary;
    CHMRange inSummary;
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
    CHMRange in;
    std::u16string summary = CHMSummaryForTermRange(c.match, base::toUTF16(c.text), &in);
    EXPECT_EQ(base::fromUTF16(summary), c.summary) << c.text;
    EXPECT_EQ(in, c.inSummary) << c.text;
  }
}

TEST(SearchSummary, NeverSplitsPairsOrUnderflows) {
  // An emoji just at the window's edge stays whole.
  std::u16string text = base::toUTF16("😀" + std::string(19, 'a') + "TERM" + std::string(19, 'b') + "😀");
  CHMRange in;
  std::u16string summary = CHMSummaryForTermRange({21, 4}, text, &in);
  EXPECT_TRUE(base::isValidUTF8(base::fromUTF16(summary)));
  EXPECT_EQ(base::fromUTF16(summary).find("\xEF\xBF\xBD"), std::string::npos);
  EXPECT_EQ(summary.substr(in.location, in.length), u"TERM");
  // A match that starts with blanks (preformatted text) is trimmed, not underflowed.
  std::u16string pre = u"     x = 1";
  summary = CHMSummaryForTermRange({1, 5}, pre, &in);
  EXPECT_EQ(summary, u"x = 1\u2026");
  EXPECT_EQ(in, (CHMRange{0, 1}));
}
