/*
 * Checks the HTML rewriting done before a page is shown, and CHMExpandSelfClosingTags on its own.
 * CHMPreparedHTMLData inserts a viewport tag, style sheet links, optional text format and user
 * style blocks, and script tags. When scripts are present it also rewrites the declaration, the
 * document type and self-closing tags. Expected outputs are built from the fixed fragments below,
 * so any change to the injected tag text must be made here too. The tests pin the insertion order
 * as viewport, links, format block, user style, then scripts.
 */
#include <gtest/gtest.h>

#include "engine/page_preparation.h"

namespace {

// Injected first on every prepared page, with or without resources.
const std::string kViewport =
    "<meta name='viewport' content='width=device-width,viewport-fit=cover,initial-scale=1.0,maximum-scale=1.0,"
    "user-scalable=no,shrink-to-fit=NO' id='tomelet-viewport'>";
// Link for the extra CSS file named "A": the name becomes the last path segment, followed by
// ".css".
const std::string kLinkA = "<link charset='utf-8' href='tomelet://devided-assets/A.css' rel='stylesheet' type='text/css'>";
const std::string kLinkB = "<link charset='utf-8' href='tomelet://devided-assets/B.css' rel='stylesheet' type='text/css'>";
// Format block for horizontal text: the body width is capped and side padding stays inside the
// safe area.
const std::string kFormatLTR =
    "<style type='text/css'>body {max-width: 100svw!important;margin:auto!important;padding-left: max(0px, "
    "env(safe-area-inset-left))!important;padding-right: max(0px, env(safe-area-inset-right))!important;} "
    "</style><link charset='utf-8'href='tomelet://devided-assets/tomelet.css' rel='stylesheet' type='text/css'>";
// Format block chosen when the context asks for vertical writing; it sets the writing mode and
// pads all four sides 16px beyond the safe area.
const std::string kFormatRTL =
    "<style type='text/css'>body {-epub-writing-mode: vertical-rl;max-height: 100svh!important;"
    "margin:auto!important;padding-left: calc(env(safe-area-inset-left) + 16px)!important;padding-right: "
    "calc(env(safe-area-inset-right) + 16px)!important;padding-top: calc(env(safe-area-inset-top) + "
    "16px)!important;padding-bottom: calc(env(safe-area-inset-bottom) + 16px)!important;} </style><link "
    "charset='utf-8'href='tomelet://devided-assets/tomelet.css' rel='stylesheet' type='text/css'>";
const std::string kScriptJ =
    "<script type='text/javascript' charset='utf-8' src='tomelet://devided-assets/J.js'></script>";

// Wraps user CSS the way preparation does; an empty string still yields the whole element, as the
// text-format test shows.
std::string userStyle(const std::string& css) {
  return "<style type='text/css' charset='utf-8' id='tomelet-extra-css'>" + css + "</style>";
}

std::string prepare(const std::string& page, CHMPageResources r = {}, CHMPageContext c = {}) {
  return CHMPreparedHTMLData(page, r, c).value_or("<none>");
}

}  // namespace

TEST(PagePreparation, InjectionPointAndOrder) {
  CHMPageResources two;
  two.extraCSSFiles = {"A", "B"};
  struct Case {
    std::string name, page;
    CHMPageResources resources;
    std::string expected;
  };
  // Covers the three injection points. The first is before a closing head tag, matched regardless
  // of case. With no head end, a "</head>" and then the injection go just before <body>. With
  // neither, the injection goes at the very start of a fragment. Style sheet links follow the
  // viewport in list order.
  const Case cases[] = {
      {"upper-case head end", "<HTML><HEAD><title>t</title></HEAD><BODY>x</BODY>", {},
       "<HTML><HEAD><title>t</title>" + kViewport + "</HEAD><BODY>x</BODY>"},
      {"body only", "<html><body>text</body></html>", {}, "<html></head>" + kViewport + "<body>text</body></html>"},
      {"fragment", "just text", {}, kViewport + "just text"},
      {"style sheets in order", "<head></head>", two, "<head>" + kViewport + kLinkA + kLinkB + "</head>"},
  };
  // The case name is printed on failure so the failing row can be found.
  for (const auto& c : cases) EXPECT_EQ(prepare(c.page, c.resources), c.expected) << c.name;
  // An empty page yields no result at all, not an injected viewport.
  EXPECT_EQ(prepare(""), "<none>");
}

TEST(PagePreparation, TextFormatAndUserStyle) {
  CHMPageResources r;
  r.extraCSSFiles = {"A"};
  r.extraJSFiles = {"J"};
  EXPECT_EQ(prepare("<head></head>", r), "<head>" + kViewport + kLinkA + kScriptJ + "</head>");

  // Enabling the text format adds both the format block and the user style element, between the
  // links and the scripts.
  r.extraTextFormatEnabled = true;
  EXPECT_EQ(prepare("<head></head>", r), "<head>" + kViewport + kLinkA + kFormatLTR + userStyle("") + kScriptJ + "</head>");
  // The two-byte sequence comes out as one escape of its code point. A space follows it to end the
  // escape, so later characters are not read as hex digits.
  r.extraCSS = "body{font-family:\"Caf\xC3\xA9\"}";  // non-ASCII becomes a CSS escape
  // isVerticalWriting picks the vertical format block in place of the horizontal one.
  EXPECT_EQ(prepare("<head></head>", r, {.isEPUB = false, .isVerticalWriting = true}),
            "<head>" + kViewport + kLinkA + kFormatRTL + userStyle("body{font-family:\"Caf\\E9 \"}") + kScriptJ + "</head>");
}

TEST(PagePreparation, DeclarationAndDocumentTypeOnlyWithScripts) {
  CHMPageResources none, scripts;
  scripts.extraJSFiles = {"J"};
  // Holds an XML declaration, a long XHTML document type and a self-closing body, which the script
  // path rewrites on EPUB pages.
  const std::string xhtml =
      "<?xml version='1.0' encoding='utf-8'?><!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
      "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\"><html><head></head><body/></html>";
  // Without scripts nothing but the injection happens, even on an EPUB page.
  std::string plain = prepare(xhtml, none, {.isEPUB = true});
  // rfind at position 0 is a starts-with test: the declaration survives when no scripts are
  // injected.
  EXPECT_EQ(plain.rfind("<?xml ", 0), 0u);
  EXPECT_NE(plain.find("<body/>"), std::string::npos);

  // With scripts on an EPUB page, the declaration is dropped, the document type becomes the short
  // HTML one, and <body/> gets an end tag.
  EXPECT_EQ(prepare(xhtml, scripts, {.isEPUB = true}),
            "<!DOCTYPE html><html><head>" + kViewport + kScriptJ + "</head><body></body></html>");
  // A CHM page loses its declaration but keeps its document type and tags.
  EXPECT_EQ(prepare("<?xml version='1.0'?><!DOCTYPE x><head></head><p/>", scripts),
            "<!DOCTYPE x><head>" + kViewport + kScriptJ + "</head><p/>");
  // No document type: one is added. A document type whose ">" lies beyond the window stays.
  EXPECT_EQ(prepare("<html></html>", scripts, {.isEPUB = true}).substr(0, 21), "<!DOCTYPE html>" + kViewport.substr(0, 6));
  // Its ">" sits at offset 215, past the window searched for a document type, so it is left as
  // written. The expected value replaces only the final "</head>" (7 characters) with the
  // injection plus "</head>".
  std::string longType = "<!DOCTYPE html " + std::string(200, 'x') + "><head></head>";
  EXPECT_EQ(prepare(longType, scripts, {.isEPUB = true}),
            longType.substr(0, longType.size() - 7) + kViewport + kScriptJ + "</head>");
}

TEST(PagePreparation, SelfClosingTagsOfNonVoidElements) {
  // Void elements such as br and img keep their slash. Other elements get an end tag with the same
  // name, prefix and case, and any space before the slash is kept. A "/>" inside a quoted
  // attribute, a comment or a processing instruction does not end a tag. A tag without ">", or a
  // "<" followed by a space, is left alone.
  const std::pair<std::string, std::string> cases[] = {
      {"<p class='a'>Hello<br />world</p>", "<p class='a'>Hello<br />world</p>"},
      {"<br class='x'/>", "<br class='x'/>"},
      {"<br/>", "<br/>"},
      {"<a id='n'/><p class='c'/>", "<a id='n'></a><p class='c'></p>"},
      {"<div/>", "<div></div>"},
      {"<DIV  />", "<DIV  ></DIV>"},
      {"<img src='a/b.png'/><span title='x/>y'/>", "<img src='a/b.png'/><span title='x/>y'></span>"},
      {"<!-- <a/> --><svg:rect x='1'/>", "<!-- <a/> --><svg:rect x='1'></svg:rect>"},
      {"</p><?pi x/?><a href='/'>", "</p><?pi x/?><a href='/'>"},
      {"<p unterminated/", "<p unterminated/"},
      {"a < b/> c", "a < b/> c"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CHMExpandSelfClosingTags(in), out) << in;
}

TEST(PagePreparation, PageBytesUnchangedAroundInsertion) {
  // UTF-8 and bytes that are not UTF-8 at all come out exactly as they went in.
  const std::string head = "<html><head><title>\xE6\x97\xA5\xE6\x9C\xAC \xC3\xA9</title>";
  const std::string tail = "</head><body>\x82\xA0\xFF\x00 \xF0\x9F\x98\x80</body></html>";
  std::string page = head + std::string(tail.data(), tail.size());
  // Only the viewport is added before "</head>"; every byte before and after it matches the input.
  EXPECT_EQ(prepare(page), head + kViewport + std::string(tail.data(), tail.size()));
}

TEST(PagePreparation, LinearOnLongOneLinePages) {
  // A 2 MB single line full of self-closing tags is rewritten in one pass (the greedy
  // expression this replaces took quadratic time).
  std::string line;
  while (line.size() < 2'000'000) line += "<span class='s'/>text<br/>";
  std::string out = CHMExpandSelfClosingTags(line);
  // Each 26-byte unit "<span class='s'/>text<br/>" grows by 6: the slash goes and "</span>" (7
  // characters) comes in, while the void br is unchanged. The loop stops at 76,924 units,
  // 2,000,024 bytes, which 26 divides exactly.
  EXPECT_EQ(out.size(), line.size() + line.size() / 26 * 6);
}
