/*
 * Checks UTF-16 counting and substrings, case-insensitive comparison, lowercasing and Unicode
 * whitespace trimming.
 */
#include <gtest/gtest.h>

#include "platform/base/strings.h"

TEST(Strings, CountsUTF16Units) {
  EXPECT_EQ(base::utf16Length(""), 0u);
  EXPECT_EQ(base::utf16Length("abc"), 3u);
  EXPECT_EQ(base::utf16Length("é"), 1u);
  EXPECT_EQ(base::utf16Length("日本"), 2u);
  // 😀 lies outside the basic plane and takes a surrogate pair, so "a😀b" counts 1+2+1 = 4 units.
  EXPECT_EQ(base::utf16Length("a😀b"), 4u);
  EXPECT_EQ(base::utf16Substring("a😀b", 1, 2), "😀");
  EXPECT_EQ(base::fromUTF16(base::toUTF16("x😀é")), "x😀é");
  // A lone 0xFF byte is not UTF-8 and converts to U+FFFD, written EF BF BD.
  EXPECT_EQ(base::fromUTF16(base::toUTF16("\xFF")), "\xEF\xBF\xBD");
}

TEST(Strings, CaseAndWhitespace) {
  EXPECT_TRUE(base::equalsIgnoringCase("Book.CHM", "book.chm"));
  EXPECT_TRUE(base::equalsIgnoringCase("STRASSE", "straße"));
  EXPECT_FALSE(base::equalsIgnoringCase("a", "b"));
  EXPECT_EQ(base::trimmingWhitespaceAndNewlines(" \t\r\n\u00A0\u2028 a b \u3000\n"), "a b");
  EXPECT_EQ(base::trimmingWhitespaceAndNewlines("   "), "");
  EXPECT_EQ(base::lowercased("ÉCOLE"), "école");
}
