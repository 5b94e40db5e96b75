/*
 * Builds a book's contents tree from a CHM sitemap by running libxml2's HTML event parser.
 * CHMParseTOC passes each start and end element to a CHMTOCBuilderContext, which gathers an
 * entry's Name and Local params. An entry that has a Name is committed when its li closes or when
 * a nested ul opens. One stack frame is kept per open ul, naming the entry that list belongs
 * under. Once the entries or page look-ups counted pass kCHMMaxContentsItems, every further event
 * is ignored and the parse yields none.
 */
#include "engine/chm_toc_builder.h"

#include <libxml/HTMLparser.h>
#include <strings.h>

#include "engine/book_paths.h"
#include "engine/xml_support.h"
#include "platform/base/strings.h"
#include "toolkit/foundation/string_extensions.h"

namespace {

// The size test comes first, so strncasecmp never reads past the shorter view, which need not end
// in a NUL.
bool equalsASCIIIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

void CHMTOCBuilderContext::startElement(std::string_view name, const char* const* attributes) {
  if (overflowed()) return;
  if (equalsASCIIIgnoringCase(name, "ul")) {
    if (name_) commit();
    if (tocStack_.size() >= kMaxDepth) {
      ++listsBeyondCap_;
    } else {
      // The frame records the nearest open list that has a real parent: this list's own index when
      // an entry precedes it, or else the index inherited from the enclosing list. For example,
      // ul, entry A, ul pushes {null, -1} and then {A, 1}, so the entries that follow join A at
      // level 1.
      std::ptrdiff_t below = tocStack_.empty() ? -1 : tocStack_.back().nearestReal;
      std::ptrdiff_t index = static_cast<std::ptrdiff_t>(tocStack_.size());
      tocStack_.push_back({lastItem_, lastItem_ ? index : below});
    }
    lastItem_.reset();
  } else if (equalsASCIIIgnoringCase(name, "li")) {
    name_.reset();
    path_.reset();
  } else if (equalsASCIIIgnoringCase(name, "param") && attributes) {
    takeParam(attributes);
  }
}

void CHMTOCBuilderContext::endElement(std::string_view name) {
  if (overflowed()) return;
  if (equalsASCIIIgnoringCase(name, "li")) {
    if (name_) commit();
  } else if (equalsASCIIIgnoringCase(name, "ul")) {
    // A closing ul first pairs with a list counted beyond the cap before any kept frame is popped,
    // so the stack stays aligned with the nesting.
    if (listsBeyondCap_ > 0) {
      --listsBeyondCap_;
      lastItem_.reset();
    } else if (!tocStack_.empty()) {
      // Restoring the closed list's parent means a ul that follows at once nests under the same
      // entry again.
      lastItem_ = std::move(tocStack_.back().parent);
      tocStack_.pop_back();
    } else {
      lastItem_.reset();
    }
  }
}

void CHMTOCBuilderContext::takeParam(const char* const* attributes) {
  std::optional<std::string> paramName, value;
  for (size_t i = 0; attributes[i]; i += 2) {
    const char* attributeValue = attributes[i + 1];
    if (equalsASCIIIgnoringCase(attributes[i], "name")) paramName = attributeValue ? attributeValue : "";
    else if (equalsASCIIIgnoringCase(attributes[i], "value")) value = attributeValue ? attributeValue : "";
  }
  if (!paramName || !value || value->empty() || !base::isValidUTF8(*value)) return;
  if (equalsASCIIIgnoringCase(*paramName, "Name")) {
    name_ = *value;
  } else if (equalsASCIIIgnoringCase(*paramName, "Local")) {
    // Every Local param counts against the budget whether or not its page exists, which bounds the
    // number of objectExists_ calls.
    if (++lookups_ > kCHMMaxContentsItems) return;
    std::string candidate = CHMPathForLink(*value);
    if (objectExists_(wpj_pathByTrimmingFragment(candidate))) path_ = std::move(candidate);
  }
}

void CHMTOCBuilderContext::commit() {
  // The counter is raised before the test, so the entry past the limit is dropped and overflowed()
  // turns true.
  if (++items_ > kCHMMaxContentsItems) return;
  auto item = std::make_shared<CHMTOCItem>(std::move(name_), std::move(path_));
  name_.reset();
  path_.reset();
  lastItem_ = item;
  std::ptrdiff_t parentIndex = tocStack_.empty() ? -1 : tocStack_.back().nearestReal;
  if (parentIndex >= 0) {
    item->setLevel(static_cast<std::uint64_t>(parentIndex));
    tocStack_[static_cast<size_t>(parentIndex)].parent->addChild(std::move(item));
  } else {
    item->setLevel(0);
    toc_.push_back(std::move(item));
  }
}

std::optional<CHMTOCItemList> CHMParseTOC(const std::string& bytes, const std::string& charsetName,
                           CHMTOCBuilderContext::ObjectExists objectExists) {
  CHMEnsureXMLParserInitialized();
  CHMTOCBuilderContext context(std::move(objectExists));
  htmlSAXHandler handler{};
  handler.startElement = [](void* ctx, const xmlChar* name, const xmlChar** attributes) {
    static_cast<CHMTOCBuilderContext*>(ctx)->startElement(reinterpret_cast<const char*>(name),
                                                          reinterpret_cast<const char* const*>(attributes));
  };
  handler.endElement = [](void* ctx, const xmlChar* name) {
    static_cast<CHMTOCBuilderContext*>(ctx)->endElement(reinterpret_cast<const char*>(name));
  };
  XMLDocPtr doc(htmlSAXParseDoc(reinterpret_cast<const xmlChar*>(bytes.c_str()), charsetName.c_str(), &handler, &context));
  if (context.overflowed()) return std::nullopt;
  return context.toc();
}
