#include "engine/xml_support.h"

#include <libxml/parser.h>
#include <strings.h>

#include <climits>
#include <mutex>

void CHMEnsureXMLParserInitialized() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

XMLDocPtr CHMReadXML(const base::Data& bytes, const char* url) {
  CHMEnsureXMLParserInitialized();
  if (bytes.empty() || bytes.size() > INT_MAX) return nullptr;
  return XMLDocPtr(xmlReadMemory(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), url,
                                 nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

void CHMForEachElement(xmlDoc* doc, const std::function<bool(xmlNode*)>& visit) {
  if (!doc) return;
  xmlNode* node = xmlDocGetRootElement(doc);
  while (node) {
    if (node->type == XML_ELEMENT_NODE && !visit(node)) return;
    if (node->children && node->type == XML_ELEMENT_NODE) {
      node = node->children;
      continue;
    }
    while (node && !node->next) {
      node = node->parent;
      if (node && node->type == XML_DOCUMENT_NODE) node = nullptr;
    }
    if (node) node = node->next;
  }
}

bool CHMElementNamed(const xmlNode* node, std::string_view localName, bool ignoreCase) {
  if (!node || node->type != XML_ELEMENT_NODE || !node->name) return false;
  std::string_view name(reinterpret_cast<const char*>(node->name));
  if (!ignoreCase) return name == localName;
  return name.size() == localName.size() && strncasecmp(name.data(), localName.data(), name.size()) == 0;
}

std::optional<std::string> CHMAttribute(const xmlNode* node, std::string_view localName) {
  for (xmlAttr* attr = node ? node->properties : nullptr; attr; attr = attr->next) {
    if (!attr->name || std::string_view(reinterpret_cast<const char*>(attr->name)) != localName) continue;
    xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attr));
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
  }
  return std::nullopt;
}

xmlNode* CHMChildElement(const xmlNode* node, std::string_view localName) {
  for (xmlNode* child = node ? node->children : nullptr; child; child = child->next)
    if (CHMElementNamed(child, localName)) return child;
  return nullptr;
}
