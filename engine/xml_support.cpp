/*
 * Sets up libxml2 once per process through call_once and parses byte buffers into owning document
 * pointers.
 */
#include "engine/xml_support.h"

#include <libxml/parser.h>

#include <climits>
#include <mutex>

std::optional<std::string> CHMXMLText(const xmlChar* text) {
  if (!text) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(text));
}

void CHMEnsureXMLParserInitialized() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

XMLDocPtr CHMReadXML(const base::Data& bytes, const char* url) {
  CHMEnsureXMLParserInitialized();
  // Empty input gives null. So does input over INT_MAX bytes, because xmlReadMemory takes an int
  // length.
  if (bytes.empty() || bytes.size() > INT_MAX) return nullptr;
  // NONET refuses network loads. The other two flags silence libxml2's error and warning output.
  return XMLDocPtr(xmlReadMemory(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), url,
                                 nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}
