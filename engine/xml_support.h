#pragma once
// libxml2's documents, readers, XPath objects and strings in RAII form.
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <libxml/xpath.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/base/value.h"

struct XMLDocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
// XML and HTML documents alike (htmlDocPtr is an xmlDocPtr).
using XMLDocPtr = std::unique_ptr<xmlDoc, XMLDocDeleter>;

struct XMLStringDeleter {
  void operator()(xmlChar* text) const { xmlFree(text); }
};
using XMLStringPtr = std::unique_ptr<xmlChar, XMLStringDeleter>;

struct XMLTextReaderDeleter {
  void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};
using XMLTextReaderPtr = std::unique_ptr<xmlTextReader, XMLTextReaderDeleter>;

struct XPathContextDeleter {
  void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
using XPathContextPtr = std::unique_ptr<xmlXPathContext, XPathContextDeleter>;

struct XPathObjectDeleter {
  void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};
using XPathObjectPtr = std::unique_ptr<xmlXPathObject, XPathObjectDeleter>;

// A libxml2 string as UTF-8 text; none for null.
std::optional<std::string> CHMXMLText(const xmlChar* text);

// Initialises libxml2 for the process, once, before the first parse on any thread.
void CHMEnsureXMLParserInitialized();

// An XML document from bytes; never loads anything from the network. Null when it does not parse.
XMLDocPtr CHMReadXML(const base::Data& bytes, const char* url);
