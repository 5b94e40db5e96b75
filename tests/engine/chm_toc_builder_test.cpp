/*
 * Checks the CHM contents parser on small HTML inputs built from nested lists and sitemap objects.
 * Each input goes through CHMParseTOC, and dump flattens the resulting tree into one string to
 * compare. The existence callback answers from a fixed set of four absolute paths, so it decides
 * which entries keep a path. The second test feeds extremely deep nesting, to check that depth
 * stays within CHMTOCBuilderContext::kMaxDepth and that no entry is lost.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/chm_toc_builder.h"

namespace {

// Builds one sitemap entry. An empty name or local leaves out that param, which is how cases make
// nameless or pathless entries. The li is never closed, so the parser must handle an open li.
std::string entry(const std::string& name, const std::string& local = "") {
  std::string s = "<li><object type=\"text/sitemap\">";
  if (!name.empty()) s += "<param name=\"Name\" value=\"" + name + "\">";
  if (!local.empty()) s += "<param name=\"Local\" value=\"" + local + "\">";
  return s + "</object>";
}

// "title(level,path)[children]" for every item in order.
std::string dump(const CHMTOCItemList& items) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += " ";
    // A missing title prints as '?'. The level printed is the one the builder stored, so the dump
    // also checks the levels it assigned.
    out += item->title().value_or("?") + "(" + std::to_string(item->level());
    if (item->path()) out += "," + *item->path();
    out += ")";
    // Recurses only when children() is set, so a leaf prints with no brackets; for example, A with
    // children A1 and A2 prints as A(0,/a.htm)[A1(1,/a.htm#s1) A2(1,/b.htm)].
    if (item->children()) out += "[" + dump(*item->children()) + "]";
  }
  return out;
}

CHMTOCItemList parse(const std::string& html) {
  // The set holds absolute, decoded paths without fragments. The cases expect a value like
  // 'dir/./d%20e.htm#f' to be normalised and decoded into this form for the look-up, while the
  // item keeps its fragment.
  static const std::set<std::string> objects = {"/a.htm", "/b.htm", "/c.htm", "/dir/d e.htm"};
  // value() throws if the parse yields no list, so a parse failure fails the test instead of
  // comparing an empty dump; the garbage case expects a list that is present but empty.
  return CHMParseTOC(html, "UTF-8", [](const std::string& path) { return objects.contains(path); }).value();
}

}  // namespace

TEST(CHMContentsParse, BuildsTheTreeFromListsAndParams) {
  struct Case { const char* what; std::string html; std::string tree; };
  const Case cases[] = {
      {"nested list under its entry",
       "<ul>" + entry("A", "a.htm") + "<ul>" + entry("A1", "a.htm#s1") + entry("A2", "b.htm") + "</ul></ul>",
       "A(0,/a.htm)[A1(1,/a.htm#s1) A2(1,/b.htm)]"},
      {"a list opened before any entry keeps its entries at the top",
       "<ul><li><ul>" + entry("X", "a.htm") + "</ul>" + entry("Y", "b.htm") + "</ul>", "X(0,/a.htm) Y(0,/b.htm)"},
      {"missing page: the entry stays without a path",
       "<ul>" + entry("M", "missing.htm") + entry("B", "b.htm") + "</ul>", "M(0) B(0,/b.htm)"},
      {"entry without a name is never committed", "<ul>" + entry("", "a.htm") + entry("B", "b.htm") + "</ul>",
       "B(0,/b.htm)"},
      {"paths are normalised and decoded before the existence test",
       "<ul>" + entry("D", "dir/./d%20e.htm#f") + "</ul>", "D(0,/dir/d e.htm#f)"},
      {"attribute names and element names ignore case",
       "<UL><LI><OBJECT><PARAM NAME=\"name\" VALUE=\"U\"><PARAM Name=\"LOCAL\" Value=\"c.htm\"></OBJECT></UL>",
       "U(0,/c.htm)"},
      {"a bad escape names no object", "<ul>" + entry("E", "a%zz.htm") + "</ul>", "E(0)"},
      {"third level and a return to the top",
       "<ul>" + entry("A") + "<ul>" + entry("B") + "<ul>" + entry("C") + "</ul></ul>" + entry("D") + "</ul>",
       "A(0)[B(1)[C(2)]] D(0)"},
      {"unclosed lists keep what was committed", "<ul>" + entry("A") + "<ul>" + entry("B") + "<ul>",
       "A(0)[B(1)]"},
      {"more list ends than starts", "</ul></ul>" + entry("A") + "</ul></ul>", "A(0)"},
      {"garbage", "\x01\x02<<<>>>&&&<param><param name><ul</li>", ""},
  };
  // The case label is streamed into the failure message, so a mismatch names its case.
  for (const auto& c : cases) EXPECT_EQ(dump(parse(c.html)), c.tree) << c.what;
}

TEST(CHMContentsParse, HostileNestingIsCappedAndLinear) {
  // 100 000 nested lists, each holding an entry, opened and never closed, then closed again.
  std::string deep;
  // Each level opens a list and adds an entry inside it, so without a cap the tree would be 100
  // 000 levels deep.
  for (int i = 0; i < 100000; ++i) deep += "<ul>" + entry("n" + std::to_string(i));
  auto toc = parse(deep);
  ASSERT_EQ(toc.size(), 1u);
  // Follow the first children down: the depth stops at the cap.
  size_t depth = 0;
  // Follows only the first child at each level, so the count is the length of that single chain
  // below the one top item.
  for (auto item = toc.front(); item->hasChildren(); item = item->children()->front()) ++depth;
  EXPECT_LE(depth, CHMTOCBuilderContext::kMaxDepth);
  // Adding one for the top item itself must give exactly the 100 000 entries written, so none is
  // dropped.
  EXPECT_EQ(toc.front()->numberOfAllItems() + 1, 100000u);  // entries past the cap join the deepest parent

  // Nesting far past the cap is closed again in full. No list before the inner entry held an
  // entry, so it stays at level 0, and the entry after all the list ends is back at the top.
  std::string balanced;
  for (int i = 0; i < 100000; ++i) balanced += "<ul>";
  balanced += entry("inner");
  for (int i = 0; i < 100000; ++i) balanced += "</ul>";
  balanced += entry("after");
  EXPECT_EQ(dump(parse(balanced)), "inner(0) after(0)");
}
