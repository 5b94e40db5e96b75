/*
 * Feeds wpj_isSafePathComponent a table of names. Single names are accepted, even with colons or a
 * leading "..". Empty, ".", "..", anything containing a slash, and a string holding a NUL byte are
 * refused.
 */
#include "toolkit/foundation/safe_path.h"

#include <gtest/gtest.h>

#include <string>

TEST(SafePathComponent, OnlyASingleComponentThatStaysInItsFolder) {
  const std::pair<std::string, bool> cases[] = {
      {"BE27998BF065471213DCBE5FD3F02755", true},
      {"UUID(BookId:urn:uuid:1)", true},
      {"..hidden", true},
      {"", false},
      {".", false},
      {"..", false},
      {"Unspecified(id:http://example.org/book)", false},
      {"/etc", false},
      {"a/..", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& [text, safe] : cases) EXPECT_EQ(wpj_isSafePathComponent(text), safe) << text;
}
