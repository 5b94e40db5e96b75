/*
 * Tests base::path string operations on cases that cover trailing slashes, the root, empty input,
 * multi-dot and hidden names, and repeated slashes. Standardizing is also checked to be purely
 * lexical.
 */
#include <gtest/gtest.h>

#include "platform/base/path.h"

namespace p = base::path;

TEST(Path, ComponentOperations) {
  struct Case {
    const char* in;
    const char* last;
    const char* parent;
    const char* ext;
    const char* noExt;
  };
  // A trailing slash is ignored, "/" stays "/", only the last extension counts, and a leading or
  // trailing dot gives no extension; repeated slashes inside the parent are kept as written.
  const Case cases[] = {
      {"/a/b/c.htm", "c.htm", "/a/b", "htm", "/a/b/c"},
      {"/a/b/", "b", "/a", "", "/a/b"},
      {"/a", "a", "/", "", "/a"},
      {"/", "/", "/", "", "/"},
      {"a", "a", "", "", "a"},
      {"", "", "", "", ""},
      {"a/b.tar.gz", "b.tar.gz", "a", "gz", "a/b.tar"},
      {"/x/.hidden", ".hidden", "/x", "", "/x/.hidden"},
      {"/x/name.", "name.", "/x", "", "/x/name."},
      {"//a//b", "b", "//a", "", "//a//b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(p::lastPathComponent(c.in), c.last) << c.in;
    EXPECT_EQ(p::deletingLastPathComponent(c.in), c.parent) << c.in;
    EXPECT_EQ(p::pathExtension(c.in), c.ext) << c.in;
    EXPECT_EQ(p::deletingPathExtension(c.in), c.noExt) << c.in;
  }
}

TEST(Path, StandardizingIsLexical) {
  // "." and doubled slashes go away, and ".." cancels a component only in absolute paths ("/../a"
  // becomes "/a"); a relative ".." and "~" stay as written.
  const std::pair<const char*, const char*> cases[] = {
      {"dir/./a b.htm", "dir/a b.htm"},
      {"/a/b/../c.htm", "/a/c.htm"},
      {"/a//b/./c/", "/a/b/c"},
      {"/../a", "/a"},
      {"a/../b", "a/../b"},
      {"../x", "../x"},
      {"~/x", "~/x"},
      {"", ""},
      {"/", "/"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(p::stringByStandardizingPath(in), out) << in;
}
