/*
 * Extracts the readable text of an HTML page. CHMPlainTextFromHTML parses the bytes with libxml2
 * and findBody finds the first body element in document order. appendText then concatenates the
 * text and CDATA under it, skipping style and script subtrees, and the result is trimmed by
 * wpj_trimmedString.
 */
#include "engine/plain_text.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <climits>
#include <vector>

#include "engine/xml_support.h"
#include "toolkit/foundation/string_extensions.h"

namespace {

bool isNamed(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && node->name && xmlStrcasecmp(node->name, BAD_CAST name) == 0;
}

// Appends the text under `root`, leaving out style and script elements. Iterative: a hostile page
// may nest elements deeper than any stack.
void appendText(const xmlNode* root, std::string& out) {
  // Depth-first walk without a stack: it descends into an element's children, or else climbs
  // parents until one has a next sibling, and stops on returning to root.
  const xmlNode* node = root->children;
  while (node) {
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
      if (node->content) out += reinterpret_cast<const char*>(node->content);
    } else if (node->type == XML_ELEMENT_NODE && node->children && !isNamed(node, "style") &&
               !isNamed(node, "script")) {
      // Elements with no children, and style or script elements, fall through to the climb, so
      // their contents are never visited.
      node = node->children;
      continue;
    }
    while (node && !node->next && node != root) node = node->parent;
    if (!node || node == root) break;
    node = node->next;
  }
}

const xmlNode* findBody(const xmlNode* root) {
  std::vector<const xmlNode*> stack{root};
  while (!stack.empty()) {
    const xmlNode* node = stack.back();
    stack.pop_back();
    if (isNamed(node, "body")) return node;
    for (const xmlNode* child = node->last; child; child = child->prev)
      if (child->type == XML_ELEMENT_NODE) stack.push_back(child);
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> CHMPlainTextFromHTML(std::string_view html, const std::string& charset) {
  // htmlReadMemory takes an int length, so empty or larger input gives none.
  if (html.empty() || html.size() > INT_MAX) return std::nullopt;
  XMLDocPtr doc(htmlReadMemory(html.data(), static_cast<int>(html.size()), "", charset.empty() ? nullptr : charset.c_str(),
                               HTML_PARSE_NOBLANKS | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
  if (!doc) return std::nullopt;
  std::optional<std::string> text;
  if (const xmlNode* root = xmlDocGetRootElement(doc.get())) {
    if (const xmlNode* body = findBody(root)) {
      std::string content;
      appendText(body, content);
      // Any body found gives a value here. Without a root element or a body, the result stays
      // none.
      text = wpj_trimmedString(content);
    }
  }
  return text;
}
