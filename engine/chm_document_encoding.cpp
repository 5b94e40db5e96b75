// How the text encoding of a page and of the contents file is chosen.
#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <uchardet/uchardet.h>

#include <memory>

#include "engine/chm_document.h"
#include "engine/xml_support.h"

namespace {

constexpr size_t kMetaCharsetWindow = 1024;
constexpr size_t kDetectorChunk = 4096;

base::StringEncoding firstKnown(std::initializer_list<base::StringEncoding (*)(CHMDocument&, std::string_view)> sources,
                                CHMDocument& document, std::string_view path) {
  for (auto source : sources) {
    base::StringEncoding encoding = source(document, path);
    if (encoding != base::kStringEncodingNone) return encoding;
  }
  return base::kUTF8StringEncoding;
}

}  // namespace

base::StringEncoding CHMDocument::bestMatchingEncodingForHTMLPath(std::string_view path) {
  if (bookType_ == CHMBookTypeEPUB) return base::kUTF8StringEncoding;
  return firstKnown({[](CHMDocument& d, std::string_view) { return d.userTextEncoding(); },
                     [](CHMDocument& d, std::string_view p) { return d.chardetEncodingForPath(p); },
                     [](CHMDocument& d, std::string_view) { return d.detectedTextEncoding(); },
                     [](CHMDocument& d, std::string_view p) { return d.HTMLMetaEncodingForPath(p); }},
                    *this, path);
}

base::StringEncoding CHMDocument::tableOfContentsEncoding() {
  auto path = tableOfContentsPath();
  return firstKnown({[](CHMDocument& d, std::string_view) { return d.detectedTextEncoding(); },
                     [](CHMDocument& d, std::string_view) { return d.userTextEncoding(); },
                     [](CHMDocument& d, std::string_view p) {
                       return p.empty() ? base::kStringEncodingNone : d.HTMLMetaEncodingForPath(p);
                     },
                     [](CHMDocument& d, std::string_view p) {
                       return p.empty() ? base::kStringEncodingNone : d.chardetEncodingForPath(p);
                     }},
                    *this, path.value_or(""));
}

base::StringEncoding CHMDocument::HTMLMetaEncodingForPath(std::string_view path) {
  auto bytes = rawDataWithObjectPath(path);
  if (!bytes) return base::kUTF8StringEncoding;
  std::string head(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(std::min(bytes->size(), kMetaCharsetWindow)));
  CHMEnsureXMLParserInitialized();
  htmlDocPtr doc = htmlReadDoc(reinterpret_cast<const xmlChar*>(head.c_str()), nullptr, "ISO-8859-1",
                               HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  if (!doc) return base::kUTF8StringEncoding;
  const xmlChar* name = htmlGetMetaEncoding(doc);
  base::StringEncoding encoding =
      name ? base::stringEncodingFromIANAName(reinterpret_cast<const char*>(name)) : base::kStringEncodingNone;
  xmlFreeDoc(doc);
  return encoding;
}

base::StringEncoding CHMDocument::chardetEncodingForPath(std::string_view path) {
  std::optional<base::Data> bytes;
  {
    std::lock_guard guard(lock_);
    if (bookType_ != CHMBookTypeCHM) return base::kStringEncodingNone;
    bytes = readCHMObject(std::string(path));
  }
  if (!bytes) return base::kStringEncodingNone;
  std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                                          uchardet_delete);
  if (!detector) return base::kStringEncodingNone;
  uchardet_reset(detector.get());
  for (size_t offset = 0; offset < bytes->size(); offset += kDetectorChunk) {
    size_t length = std::min(kDetectorChunk, bytes->size() - offset);
    if (uchardet_handle_data(detector.get(), reinterpret_cast<const char*>(bytes->data() + offset), length) != 0)
      break;
  }
  uchardet_data_end(detector.get());
  const char* name = uchardet_get_charset(detector.get());
  if (!name || !*name) return base::kStringEncodingNone;
  return base::stringEncodingFromIANAName(name);
}
