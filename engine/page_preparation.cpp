/*
 * Builds the markup the reader injects into a page and splices it into the page text.
 * CHMInjectedElements assembles, in a fixed order, the viewport meta, extra style-sheet links, the
 * text-format style, link and user style, and script tags, ASCII-escaping every name and the user
 * CSS. CHMPreparedHTMLData inserts that string at the end of the head. Only when scripts are
 * injected does it strip an XML declaration and, for EPUB, force an HTML5 document type and expand
 * self-closing tags. All searches are plain byte scans with ASCII case folding; the page is never
 * parsed.
 */
#include "engine/page_preparation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "engine/url_scheme.h"
#include "platform/base/strings.h"

namespace {

constexpr std::string_view kViewport =
    "<meta name='viewport' content='width=device-width,viewport-fit=cover,initial-scale=1.0,maximum-scale=1.0,"
    "user-scalable=no,shrink-to-fit=NO' id='tomelet-viewport'>";
// The tail adds ".css", so names come without it. The head's single quote is why asciiName escapes
// quotes.
constexpr std::string_view kStyleSheetLinkHead = "<link charset='utf-8' href='";
constexpr std::string_view kStyleSheetLinkTail = ".css' rel='stylesheet' type='text/css'>";
constexpr std::string_view kTextFormatStyleHorizontal =
    "<style type='text/css'>body {max-width: 100svw!important;margin:auto!important;padding-left: max(0px, "
    "env(safe-area-inset-left))!important;padding-right: max(0px, env(safe-area-inset-right))!important;} "
    "</style>";
constexpr std::string_view kTextFormatStyleVertical =
    "<style type='text/css'>body {-epub-writing-mode: vertical-rl;max-height: 100svh!important;"
    "margin:auto!important;padding-left: calc(env(safe-area-inset-left) + 16px)!important;padding-right: "
    "calc(env(safe-area-inset-right) + 16px)!important;padding-top: calc(env(safe-area-inset-top) + "
    "16px)!important;padding-bottom: calc(env(safe-area-inset-bottom) + 16px)!important;} </style>";
// No blank between the charset and href attributes: the link is injected exactly so.
constexpr std::string_view kTextFormatLinkHead = "<link charset='utf-8'href='";
constexpr std::string_view kTextFormatLinkTail = "' rel='stylesheet' type='text/css'>";
constexpr std::string_view kUserStyleHead = "<style type='text/css' charset='utf-8' id='tomelet-extra-css'>";
constexpr std::string_view kUserStyleTail = "</style>";
constexpr std::string_view kScriptHead = "<script type='text/javascript' charset='utf-8' src='";
constexpr std::string_view kScriptTail = ".js'></script>";
constexpr std::string_view kDocumentType = "<!DOCTYPE html>";
// Only the first 128 bytes are searched for an XML declaration or a document type.
constexpr std::size_t kDeclarationWindow = 128;

char asciiLower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Position of `needle` (ASCII, lower case, beginning with a character that has no case, such as
// "<") in `hay`, ignoring ASCII case.
std::size_t findIgnoringCase(std::string_view hay, std::string_view needle) {
  if (needle.empty() || hay.size() < needle.size()) return std::string_view::npos;
  std::size_t i = 0;
  // hay.find matches the first character exactly, which is why it must have no case, and the rest
  // is compared lowered. Example: "</head>" finds "</HEAD>".
  while ((i = hay.find(needle[0], i)) != std::string_view::npos && i + needle.size() <= hay.size()) {
    std::size_t k = 1;
    while (k < needle.size() && asciiLower(hay[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
    ++i;
  }
  return std::string_view::npos;
}

// Names go into single-quoted attribute values as written by the program; they are kept ASCII so
// that no page encoding can turn them into something else.
std::string asciiName(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    // Bytes of 0x80 and above, the quote and the angle brackets become %XX, so a name cannot end
    // the attribute or open a tag. Example: "é" in UTF-8 becomes "%C3%A9".
    if (c < 0x80 && c != '\'' && c != '<' && c != '>') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

}  // namespace

std::string CHMInjectedElements(const CHMPageResources& r, const CHMPageContext& c) {
  std::string out(kViewport);
  for (const auto& name : r.extraCSSFiles) {
    out += kStyleSheetLinkHead;
    out += CHMAssetURLString(asciiName(name));
    out += kStyleSheetLinkTail;
  }
  // The user CSS is written only with the text format on, and extraCSS is ignored otherwise. An
  // unset extraCSS still yields an empty style element.
  if (r.extraTextFormatEnabled) {
    out += c.isVerticalWriting ? kTextFormatStyleVertical : kTextFormatStyleHorizontal;
    out += kTextFormatLinkHead;
    out += CHMAssetURLString("tomelet.css");
    out += kTextFormatLinkTail;
    out += kUserStyleHead;
    if (r.extraCSS) out += CHMASCIIEscapedCSS(*r.extraCSS);
    out += kUserStyleTail;
  }
  for (const auto& name : r.extraJSFiles) {
    out += kScriptHead;
    out += CHMAssetURLString(asciiName(name));
    out += kScriptTail;
  }
  return out;
}

namespace {

void removeXMLDeclaration(std::string& text) {
  std::string_view window = std::string_view(text).substr(0, kDeclarationWindow);
  // The declaration is only looked for in the window. Everything from the start through the first
  // "?>" there is erased, including any bytes before the declaration.
  if (findIgnoringCase(window, "<?xml ") == std::string_view::npos) return;
  std::size_t end = window.find("?>");
  if (end == std::string_view::npos) return;
  text.erase(0, end + 2);
}

void forceHTML5DocumentType(std::string& text) {
  std::string_view window = std::string_view(text).substr(0, kDeclarationWindow);
  // With no document type in the window, one is put in front of everything.
  if (findIgnoringCase(window, "<!doctype ") == std::string_view::npos) {
    text.insert(0, kDocumentType);
    return;
  }
  std::size_t close = window.find('>');
  if (close == std::string_view::npos) return;
  // Everything from the start through the first '>' in the window becomes "<!DOCTYPE html>". When
  // no '>' lies there, the text is left as it is.
  text.replace(0, close + 1, kDocumentType);
}

bool isTagNameCharacter(unsigned char c) {
  // Bytes of 0x80 and above count as name characters, so a tag name in UTF-8 is kept whole.
  return std::isalnum(c) || c == '_' || c == '-' || c == ':' || c == '.' || c >= 0x80;
}

bool isVoidElement(std::string_view name) {
  static constexpr std::array<std::string_view, 14> kVoid = {"area", "base", "br",    "col",   "embed",
                                                             "hr",   "img",  "input", "link",  "meta",
                                                             "param", "source", "track", "wbr"};
  std::string lowerName;
  // Lowered first, so that <BR/> and <br/> both count as void.
  for (char c : name) lowerName += asciiLower(c);
  return std::find(kVoid.begin(), kVoid.end(), lowerName) != kVoid.end();
}

}  // namespace

std::string CHMASCIIEscapedCSS(std::string_view css) {
  std::u16string units = base::toUTF16(css);
  std::string out;
  out.reserve(css.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    // A high surrogate followed by a low one is joined into one code point, and both units are
    // consumed. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone
    // surrogate is escaped by its own value.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      char buf[16];
      // The trailing blank ends the escape, so a following hex digit is not read as part of it:
      // "é1" becomes "\E9 1".
      std::snprintf(buf, sizeof buf, "\\%X ", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out;
}

std::string CHMExpandSelfClosingTags(std::string_view html) {
  std::string out;
  // Leaves room to grow, since each rewrite adds a closing tag.
  out.reserve(html.size() + html.size() / 16);
  // copied marks how much of html is already in out. Text is appended only when a tag is
  // rewritten, and once more at the end.
  std::size_t copied = 0, i = 0;
  const std::size_t n = html.size();
  while (i < n) {
    std::size_t lt = html.find('<', i);
    if (lt == std::string_view::npos) break;
    if (html.compare(lt, 4, "<!--") == 0) {
      std::size_t end = html.find("-->", lt + 4);
      // An unclosed comment hides the rest of the input from rewriting.
      i = end == std::string_view::npos ? n : end + 3;
      continue;
    }
    std::size_t nameEnd = lt + 1;
    while (nameEnd < n && isTagNameCharacter(static_cast<unsigned char>(html[nameEnd]))) ++nameEnd;
    if (nameEnd == lt + 1) {  // "</x>", "<!…>", "<?…?>" or a stray "<"
      i = lt + 1;
      continue;
    }
    // Find the tag's end, skipping quoted attribute values.
    std::size_t j = nameEnd;
    char quote = 0;
    while (j < n) {
      char c = html[j];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>' || c == '<') {
        break;
      }
      ++j;
    }
    if (j >= n || html[j] != '>') {  // unterminated: leave it to the web engine
      i = j;
      continue;
    }
    std::string_view name = html.substr(lt + 1, nameEnd - lt - 1);
    // Example: in "<p class='c'/>" the '>' follows '/' and the name is "p", so the output gets "<p
    // class='c'" and then "></p>".
    bool selfClosing = html[j - 1] == '/' && j - 1 >= nameEnd;
    if (selfClosing && !isVoidElement(name)) {
      // The '/' is dropped, and the original bytes before it are copied unchanged.
      out.append(html, copied, j - 1 - copied);  // everything up to the "/"
      out += "></";
      out += name;
      out += '>';
      copied = j + 1;
    }
    i = j + 1;
  }
  out.append(html, copied, std::string_view::npos);
  return out;
}

std::optional<std::string> CHMPreparedHTMLData(std::string_view page, std::string_view injected, bool hasScripts,
                                               bool isEPUB) {
  if (page.empty()) return std::nullopt;
  std::string text;
  text.reserve(page.size() + injected.size() + 8);

  // Injected elements go before the first "</head>", ignoring case.
  std::size_t insertAt = findIgnoringCase(page, "</head>");
  if (insertAt != std::string_view::npos) {
    text.append(page.substr(0, insertAt));
  } else if (std::size_t body = findIgnoringCase(page, "<body"); body != std::string_view::npos) {
    insertAt = body;
    text.append(page.substr(0, body));
    text.append("</head>");
  } else {
    insertAt = 0;
  }
  text.append(injected);
  text.append(page.substr(insertAt));

  if (hasScripts) {
    // The declaration goes first so that the first '>' forceHTML5DocumentType sees in its window
    // closes the document type and not the declaration.
    removeXMLDeclaration(text);
    if (isEPUB) {
      forceHTML5DocumentType(text);
      // Runs over the injected elements too, which contain no self-closing tags.
      text = CHMExpandSelfClosingTags(text);
    }
  }
  return text;
}

std::optional<std::string> CHMPreparedHTMLData(std::string_view page, const CHMPageResources& resources,
                                               const CHMPageContext& context) {
  // Scripts count as present whenever extraJSFiles names any file.
  return CHMPreparedHTMLData(page, CHMInjectedElements(resources, context), !resources.extraJSFiles.empty(),
                             context.isEPUB);
}
