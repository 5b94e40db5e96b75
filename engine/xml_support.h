#pragma once
// libxml2 documents in RAII form, and the walks the engine makes over them.
#include <libxml/tree.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/value.h"

struct XMLDocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XMLDocPtr = std::unique_ptr<xmlDoc, XMLDocDeleter>;

// Initialises libxml2 for the process, once, before the first parse on any thread.
void CHMEnsureXMLParserInitialized();

// An XML document from bytes; never loads anything from the network. Null when it does not parse.
XMLDocPtr CHMReadXML(const base::Data& bytes, const char* url);

// Every element in document order (without recursion), until the visitor returns false.
void CHMForEachElement(xmlDoc* doc, const std::function<bool(xmlNode*)>& visit);

// The element's local name equals the text (ignoring case when asked).
bool CHMElementNamed(const xmlNode* node, std::string_view localName, bool ignoreCase = false);
// An attribute's value by local name, any namespace; none when absent.
std::optional<std::string> CHMAttribute(const xmlNode* node, std::string_view localName);
// The first child element with the local name; null when none.
xmlNode* CHMChildElement(const xmlNode* node, std::string_view localName);
