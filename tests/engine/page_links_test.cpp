/*
 * Tests the functions that list which objects of a book a page or style sheet makes the viewer
 * fetch, as object paths rooted at the book. References are resolved against the page's folder,
 * percent-decoded and stripped of fragment and query. Anything outside the book, or anything that
 * loads nothing, is left out.
 */
#include "engine/page_links.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Paths = std::vector<std::string>;

TEST(PageLinks, APageListsWhatItsLoadFetchesAsObjectPathsOfTheBook) {
  struct Case {
    const char* html;
    Paths paths;
  };
  // In the first case "../up.png#x" climbs out of /dir and loses its fragment, and
  // "/abs.png?size=2" keeps its root and loses its query. The anchor in the second case is not
  // listed, because following it loads nothing with the page.
  const Case cases[] = {
      {"<img src='a%20b.gif'><img src='../up.png#x'><img src='/abs.png?size=2'>", {"/dir/a b.gif", "/up.png", "/abs.png"}},
      {"<link rel=stylesheet href='s.css'><script src='j.js'></script><a href='other.htm'>next</a>", {"/dir/s.css", "/dir/j.js"}},
      {"<body background='bg.jpg'><object data='o.swf'></object><iframe src='f.htm'></iframe></body>",
       {"/dir/bg.jpg", "/dir/o.swf", "/dir/f.htm"}},
      {"<svg><image xlink:href='s.png'/></svg><video poster='p.jpg' src='v.mp4'></video>", {"/dir/s.png", "/dir/p.jpg", "/dir/v.mp4"}},
      {"<p style=\"background:url('q.png')\"></p><style>@import \"i.css\"; p { background: url(r.png) }</style>",
       {"/dir/q.png", "/dir/r.png", "/dir/i.css"}},
      // Nothing outside the book, and nothing from links that load nothing.
      {"<img src='http://example.com/x.png'><img src='//cdn/x.png'><img src='data:image/png;base64,AA'><img src=''>", {}},
  };
  for (const auto& c : cases) {
    Paths found = CHMObjectsLinkedFromPage("/dir/page.htm", c.html, "UTF-8");
    // Both lists are sorted before comparing, so the order in which tags are found does not
    // matter.
    std::sort(found.begin(), found.end());
    Paths expected = c.paths;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << c.html;
  }
}

TEST(PageLinks, AStyleSheetListsWhatItImportsAndDraws) {
  // The lists are compared unsorted, so the url() in the rule comes before the @import; capital
  // URL and spaces inside the parentheses are accepted.
  EXPECT_EQ(CHMObjectsLinkedFromStyleSheet("/css/main.css", "@import 'c.css'; b { background: URL( \"../img/b.png\" ) }"),
            (Paths{"/img/b.png", "/css/c.css"}));
  EXPECT_EQ(CHMObjectPathForReference("/a/b/page.htm", "../../../x.htm"), "/x.htm");  // never above the book's root
  EXPECT_EQ(CHMObjectPathForReference("/page.htm", "mailto:someone@example.com"), "");
}

}  // namespace
