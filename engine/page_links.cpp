/*
 * Collects the book objects that a page or style sheet loads. CHMObjectsLinkedFromPage parses the
 * HTML with libxml2 and walks every element in document order. It passes src, background and
 * poster attributes, href and xlink:href of link, image and use elements, object data, style
 * attributes and style element text to the helpers, and addStyleLinks scans CSS for url() and
 * quoted @import. Each reference goes through CHMObjectPathForReference, which drops the fragment,
 * the query and any address with a scheme before CHMPathForLink resolves it. add keeps at most
 * kMostLinks paths.
 */
#include "engine/page_links.h"

#include <climits>
#include <cstring>

#include "engine/book_paths.h"
#include "engine/xml_support.h"
#include "platform/base/strings.h"

namespace {

// Far above what a real page links; a page beyond it has the rest vetted with the whole book.
constexpr std::size_t kMostLinks = 4096;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

void add(std::vector<std::string>& paths, std::string_view fromPath, std::string_view reference) {
  // The cap holds per call: once 4096 paths are kept, later references are dropped silently, and
  // the page walk also stops.
  if (paths.size() >= kMostLinks) return;
  std::string path = CHMObjectPathForReference(fromPath, reference);
  if (!path.empty()) paths.push_back(std::move(path));
}

// url(…) and @import "…" in style text.
void addStyleLinks(std::vector<std::string>& paths, std::string_view fromPath, std::string_view css) {
  std::string lower = base::lowercased(css);
  // Positions are found in the lowered copy and used to slice css, which relies on lowercasing
  // keeping the length. Example: url( 'a.png' ) yields a.png after trimming and removing the
  // matching quotes. A url( with no ')' after it ends the scan.
  for (std::size_t at = lower.find("url("); at != std::string::npos; at = lower.find("url(", at + 4)) {
    std::size_t end = css.find(')', at + 4);
    if (end == std::string_view::npos) break;
    std::string_view inside = trimmed(css.substr(at + 4, end - at - 4));
    if (inside.size() >= 2 && (inside.front() == '"' || inside.front() == '\'') && inside.back() == inside.front())
      inside = inside.substr(1, inside.size() - 2);
    add(paths, fromPath, inside);
  }
  for (std::size_t at = lower.find("@import"); at != std::string::npos; at = lower.find("@import", at + 7)) {
    std::string_view rest = trimmed(css.substr(at + 7));
    if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) continue;  // url(…) is found above
    // Example: @import 'x.css'; gives x.css, while an unmatched quote adds nothing.
    std::size_t end = rest.find(rest.front(), 1);
    if (end != std::string_view::npos) add(paths, fromPath, rest.substr(1, end - 1));
  }
}

std::string attribute(const xmlNode* node, const char* name) {
  XMLStringPtr value(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
  return CHMXMLText(value.get()).value_or("");
}

bool named(const xmlNode* node, const char* name) {
  return node->name && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

}  // namespace

std::string CHMObjectPathForReference(std::string_view fromPath, std::string_view reference) {
  std::string_view ref = trimmed(reference);
  // find gives npos when a mark is absent, so with neither '#' nor '?' the whole reference stays.
  ref = ref.substr(0, std::min(ref.find('#'), ref.find('?')));
  // A leading "//" is a scheme-relative address, which lies outside the book.
  if (ref.empty() || ref.starts_with("//")) return "";
  std::size_t colon = ref.find(':');
  if (colon != std::string_view::npos && colon < ref.find('/')) return "";  // has a scheme
  return CHMPathForLink(ref, fromPath);
}

std::vector<std::string> CHMObjectsLinkedFromStyleSheet(std::string_view sheetPath, std::string_view css) {
  std::vector<std::string> paths;
  addStyleLinks(paths, sheetPath, css);
  return paths;
}

std::vector<std::string> CHMObjectsLinkedFromPage(std::string_view pagePath, std::string_view html, const std::string& charset) {
  std::vector<std::string> paths;
  // htmlReadMemory takes an int length, so larger input is refused rather than truncated.
  if (html.empty() || html.size() > INT_MAX) return paths;
  CHMEnsureXMLParserInitialized();
  // An empty charset passes null, leaving libxml2 to settle the encoding itself.
  XMLDocPtr doc(htmlReadMemory(html.data(), static_cast<int>(html.size()), "", charset.empty() ? nullptr : charset.c_str(),
                               HTML_PARSE_NOBLANKS | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
  if (!doc) return paths;
  std::vector<const xmlNode*> stack;
  if (const xmlNode* root = xmlDocGetRootElement(doc.get())) stack.push_back(root);
  while (!stack.empty() && paths.size() < kMostLinks) {
    const xmlNode* node = stack.back();
    stack.pop_back();
    for (const char* name : {"src", "background", "poster"})
      if (std::string value = attribute(node, name); !value.empty()) add(paths, pagePath, value);
    // href is read only on these elements, so anchors and other links to pages are left out.
    if (named(node, "link") || named(node, "image") || named(node, "use")) {
      for (const char* name : {"href", "xlink:href"})
        if (std::string value = attribute(node, name); !value.empty()) add(paths, pagePath, value);
    }
    if (named(node, "object")) add(paths, pagePath, attribute(node, "data"));
    if (std::string style = attribute(node, "style"); !style.empty()) addStyleLinks(paths, pagePath, style);
    if (named(node, "style")) {
      XMLStringPtr text(xmlNodeGetContent(node));
      addStyleLinks(paths, pagePath, CHMXMLText(text.get()).value_or(""));
    }
    // Children are pushed last first so they pop in document order, and the kept paths follow the
    // page.
    for (const xmlNode* child = node->last; child; child = child->prev)
      if (child->type == XML_ELEMENT_NODE) stack.push_back(child);
  }
  return paths;
}
