/*
 * Checks the URL helpers: query parsing that decodes values, a URL without its fragment or as path
 * plus fragment, ancestor and child relations between file URLs, and a path relative to the
 * documents folder.
 */
#include <gtest/gtest.h>

#include "toolkit/foundation/folder_extensions.h"
#include "toolkit/foundation/url_extensions.h"

using base::URL;

static URL u(const char* s) { return *URL::URLWithString(s); }

TEST(URLExtensions, QueryDictionaryDecodesValues) {
  using Dict = std::map<std::string, std::string>;
  // A key without "=" is dropped, and values come back percent-decoded, so a%2Fb reads as a/b.
  EXPECT_EQ(queryDictionary(u("x://h/p?id=5&flag&path=a%2Fb")), (Dict{{"id", "5"}, {"path", "a/b"}}));
  // A value that cannot be decoded drops its key, also an earlier good value of it.
  EXPECT_EQ(queryDictionary(u("x://h/p?a=1&a=%FF&b=2")), (Dict{{"b", "2"}}));
  EXPECT_EQ(queryDictionary(u("x://h/p")), Dict{});
  EXPECT_EQ(queryDictionary(u("x://h/p?point=%7B%22X%22:1%7D")).at("point"), "{\"X\":1}");
}

TEST(URLExtensions, FragmentForms) {
  EXPECT_EQ(wpj_absoluteStringWithoutFragment(u("tomelet://id/a.htm#s")), "tomelet://id/a.htm");
  EXPECT_EQ(wpj_absoluteStringWithoutFragment(u("tomelet://id/a.htm#")), "tomelet://id/a.htm");
  EXPECT_EQ(wpj_absoluteStringWithoutFragment(u("tomelet://id/a.htm")), "tomelet://id/a.htm");
  // The path is decoded while the fragment keeps its percent escapes.
  EXPECT_EQ(wpj_pathAndFragment(u("tomelet://id/a%20b.htm#s%201")), "/a b.htm#s%201");
  EXPECT_EQ(wpj_pathAndFragment(u("tomelet://id/a.htm")), "/a.htm");
}

TEST(URLExtensions, Relations) {
  URL docs = u("file:///d/Docs");
  URL book = u("file:///d/Docs/sub/../b.chm");
  // The ".." in book resolves before comparing, so book is a direct child of docs; a URL also
  // counts as its own ancestor.
  EXPECT_TRUE(isAncestorOfURL(docs, book));
  EXPECT_TRUE(isAncestorOfURL(docs, docs));
  EXPECT_TRUE(isDescendantOfURL(book, docs));
  EXPECT_FALSE(isAncestorOfURL(book, docs));
  EXPECT_TRUE(isChildOfURL(docs, book));
  EXPECT_TRUE(isParentOfURL(book, docs));
  EXPECT_FALSE(isParentOfURL(docs, book));
  // Plain prefix test, as the relation is defined.
  EXPECT_TRUE(isAncestorOfURL(u("file:///d/Doc"), u("file:///d/Docs/x")));
  EXPECT_TRUE(wpj_hasCaseInsensitiveSuffix(u("file:///d/B.EPUB"), ".epub"));
}

TEST(URLExtensions, RelativePathToDocuments) {
  URL inside = wpj_appDocumentURL().URLByAppendingPathComponent("sub dir/b.chm");
  // Inside the documents folder the result is the rest of the path, percent-encoded; outside it
  // the result is nullopt.
  EXPECT_EQ(relativePathToRootDocumentPath(inside), "sub%20dir/b.chm");
  EXPECT_EQ(relativePathToRootDocumentPath(u("file:///elsewhere/b.chm")), std::nullopt);
}
