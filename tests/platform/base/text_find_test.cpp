#include <gtest/gtest.h>

#include "platform/base/strings.h"
#include "platform/base/text_find.h"

TEST(TextFinder, TableOfMatches) {
  struct Case {
    const char* term;
    const char* text;
    std::vector<base::Range> expected;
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
      {"😀", "a😀b😀", {{1, 2}, {4, 2}}},
      {"ДОМ", "мой дом, Дом", {{4, 3}, {9, 3}}},          // non-ASCII capitals on either side
      {"豈", "豈 and 豈", {{0, 1}, {6, 1}}},                // U+F900 is canonically U+8C48
      {"b", "a\xFF" "b", {{2, 1}}},                        // ill-formed UTF-8 reads as U+FFFD
      {"", "anything", {}},
      {"none", "", {}},
      {"\xEF\xAC\x81nd", "A FIND", {{2, 4}}},              // a ligature term folds to ASCII
      {"é", "cafe", {}},                                   // a non-ASCII term in ASCII text
      {"e", "café", {}},
  };
  for (const auto& c : cases) {
    // UTF-8 text that needs no folding is searched as it stands: both forms give the same answers.
    EXPECT_EQ(base::TextFinder(c.term).rangesIn(c.text), c.expected) << c.term << " in " << c.text;
    EXPECT_EQ(base::TextFinder(c.term).rangesIn(std::u16string_view(base::toUTF16(c.text))), c.expected)
        << c.term << " in " << c.text;
  }
}

TEST(TextFinder, FoldedTextMapsEveryUnitToItsCharacter) {
  // Unchanged text maps as the identity; from the first change on, every unit names its character.
  EXPECT_TRUE(base::foldForSearch(u"日本語").start.empty());
  base::FoldedText folded = base::foldForSearch(u"日ßX");
  EXPECT_EQ(folded.text, u"日ssx");
  EXPECT_EQ(folded.start, (std::vector<std::uint32_t>{0, 1, 1, 2}));
  EXPECT_EQ(folded.end, (std::vector<std::uint32_t>{1, 2, 2, 3}));
}
