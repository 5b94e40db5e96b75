/*
 * Pins the string helpers with input/output tables: URL path normalisation, upper-case hex MD5
 * digests, trimming, UUID length, case-insensitive affix tests, fragment trimming, query parsing
 * and escaping for script string literals.
 */
#include <gtest/gtest.h>

#include "toolkit/foundation/string_extensions.h"

// Each result gains a leading slash, "." and ".." segments resolve and repeated slashes collapse.
// Only the last "#" starts the fragment, so "a#b#c" keeps its first "#" as %23. A leading ".." has
// nothing above it and stays. A "%" not followed by hex becomes %25.
TEST(NormalizedURLPath, Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"dir/./a%20b.htm#Sec%201", "/dir/a%20b.htm#Sec%201"},
      {"/a/b/../c.htm", "/a/c.htm"},
      {"x.htm#", "/x.htm#"},
      {"a#b#c", "/a%23b#c"},
      {"", ""},
      {"a/b.htm", "/a/b.htm"},
      {"/dir/", "/dir"},
      {"//a///b.htm", "/a/b.htm"},
      {"../up.htm", "/../up.htm"},
      {"a b/ü.htm", "/a%20b/%C3%BC.htm"},
      {"%zz.htm#f", "/%25zz.htm#f"},  // a path that cannot be decoded is a name as written
      {"/100%.htm", "/100%25.htm"},
      {"%C3%BC.htm", "/%C3%BC.htm"},
      {"p.htm#a%20b c", "/p.htm#a%20b%20c"},
      {"p.htm#%zz", "/p.htm#%25zz"},  // an undecodable fragment is kept as written, encoded
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(wpj_normalizedURLPath(in), out) << in;
}

TEST(StringExtensions, DigestTrimAndAffixes) {
  EXPECT_EQ(wpj_MD5String(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(wpj_MD5String("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(wpj_trimmedString("\n\t a b \r\n"), "a b");
  EXPECT_EQ(wpj_UUIDString().size(), 36u);

  struct Case {
    const char* s;
    const char* affix;
    bool suffix, prefix;
  };
  // The empty affix matches on both sides, a string shorter than its affix never matches, and case
  // folding reaches non-ASCII letters such as É and é.
  const Case cases[] = {
      {"Book.chm", ".CHM", true, false},
      {"chm", ".CHM", false, false},
      {"anything", "", true, true},
      {"", "", true, true},
      {"Éclair.EPUB", "éclair", false, true},
      {"x😀", "😀", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wpj_hasCaseInsensitiveSuffix(c.s, c.affix), c.suffix) << c.s << " / " << c.affix;
    EXPECT_EQ(wpj_hasCaseInsensitivePrefix(c.s, c.affix), c.prefix) << c.s << " / " << c.affix;
  }
}

TEST(StringExtensions, FragmentAndQuery) {
  // Only the part after the last "#" is cut, so an earlier "#" stays.
  EXPECT_EQ(wpj_pathByTrimmingFragment("a.htm#b#c"), "a.htm#b");
  EXPECT_EQ(wpj_pathByTrimmingFragment("a.htm#"), "a.htm");
  EXPECT_EQ(wpj_pathByTrimmingFragment("a.htm"), "a.htm");
  using Dict = std::map<std::string, std::string>;
  // Pairs with two "=" or none are dropped, a repeated key keeps its last value, and values stay
  // percent-encoded as written.
  EXPECT_EQ(wpj_queryDictionary("a=1=2&b=3"), (Dict{{"b", "3"}}));
  EXPECT_EQ(wpj_queryDictionary("a=1&a=2&c&d=%20"), (Dict{{"a", "2"}, {"d", "%20"}}));
  EXPECT_EQ(wpj_queryDictionary(""), Dict{});
}

TEST(StringExtensions, EscapedTextStaysInsideAScriptLiteral) {
  EXPECT_EQ(wpj_stringByEscapingMetaCharacters("it's \"x\""), "it\\'s \\\"x\\\"");
  // A trailing backslash must not swallow the closing quote, and line ends must not end the literal.
  EXPECT_EQ(wpj_stringByEscapingMetaCharacters("a\\"), "a\\\\");
  EXPECT_EQ(wpj_stringByEscapingMetaCharacters("1\n2\r3\u20284\u20295"), "1\\n2\\r3\\u20284\\u20295");
  EXPECT_EQ(wpj_stringByEscapingMetaCharacters("日本"), "日本");
}
