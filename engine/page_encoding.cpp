/*
 * Finds a page's encoding in two ways from its raw bytes. CHMMetaEncodingForData parses only the
 * first 1024 bytes with libxml2 and walks the tree through declaredCharset to find a meta charset.
 * CHMChardetEncodingForData feeds every byte to a uchardet detector in 4096-byte chunks. Both map
 * the name they find to a base::StringEncoding through stringEncodingFromIANAName.
 */
#include "engine/page_encoding.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/xml_support.h"

namespace {

constexpr size_t kMetaCharsetWindow = 1024;
constexpr size_t kDetectorChunk = 4096;

// The charset a page declares: <meta charset=…>, or the charset of <meta http-equiv="Content-Type"
// content="…; charset=…"> (libxml2's own look-up knows only the second form). The first meta
// element that declares one wins.
std::optional<std::string> declaredCharset(htmlDocPtr doc) {
  // Preorder walk with an explicit stack: children are pushed last first so they pop in document
  // order, which makes the first declaring meta element in the page win.
  std::vector<xmlNode*> stack;
  if (xmlNode* root = xmlDocGetRootElement(doc)) stack.push_back(root);
  while (!stack.empty()) {
    xmlNode* node = stack.back();
    stack.pop_back();
    if (node->name && xmlStrcasecmp(node->name, BAD_CAST "meta") == 0) {
      if (XMLStringPtr charset{xmlGetProp(node, BAD_CAST "charset")}) return *CHMXMLText(charset.get());
      XMLStringPtr equiv(xmlGetProp(node, BAD_CAST "http-equiv"));
      XMLStringPtr content(xmlGetProp(node, BAD_CAST "content"));
      std::optional<std::string> found;
      if (equiv && content && xmlStrcasecmp(equiv.get(), BAD_CAST "content-type") == 0) {
        std::string text = *CHMXMLText(content.get());
        std::string lowered = text;
        // The lowered copy is only searched, and the value is cut from the original text at the
        // same index, so its case is kept. Example: content "text/html; Charset=Shift_JIS" gives
        // "Shift_JIS".
        for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (auto at = lowered.find("charset="); at != std::string::npos) {
          // 8 is the length of "charset=". The value then ends at the first ';', blank, tab or
          // quote.
          std::string value = text.substr(at + 8);
          value = value.substr(0, value.find_first_of("; \t\"'"));
          if (!value.empty()) found = value;
        }
      }
      if (found) return found;
    }
    for (xmlNode* child = node->last; child; child = child->prev)
      if (child->type == XML_ELEMENT_NODE) stack.push_back(child);
  }
  return std::nullopt;
}

}  // namespace

base::StringEncoding CHMMetaEncodingForData(const base::Data& bytes) {
  std::string head(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), kMetaCharsetWindow)));
  CHMEnsureXMLParserInitialized();
  // Read as ISO-8859-1 so that every byte maps to one character whatever the real encoding, and
  // the ASCII meta markup still parses.
  XMLDocPtr doc(htmlReadDoc(reinterpret_cast<const xmlChar*>(head.c_str()), nullptr, "ISO-8859-1",
                            HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
  if (!doc) return base::kUTF8StringEncoding;
  auto name = declaredCharset(doc.get());
  return name ? base::stringEncodingFromIANAName(*name) : base::kStringEncodingNone;
}

base::StringEncoding CHMChardetEncodingForData(const base::Data& bytes) {
  std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                                          uchardet_delete);
  if (!detector) return base::kStringEncodingNone;
  uchardet_reset(detector.get());
  // Feeding stops at the first chunk uchardet reports an error for. uchardet_data_end still runs,
  // so a guess can still be read.
  for (size_t offset = 0; offset < bytes.size(); offset += kDetectorChunk) {
    size_t length = std::min(kDetectorChunk, bytes.size() - offset);
    if (uchardet_handle_data(detector.get(), reinterpret_cast<const char*>(bytes.data() + offset), length) != 0)
      break;
  }
  uchardet_data_end(detector.get());
  const char* name = uchardet_get_charset(detector.get());
  if (!name || !*name) return base::kStringEncodingNone;
  return base::stringEncodingFromIANAName(name);
}
