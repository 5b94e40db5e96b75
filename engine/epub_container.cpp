#include "engine/epub_container.h"

#include <epub.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>

#include "engine/book_paths.h"
#include "engine/epub_archive.h"
#include "engine/epub_precheck.h"
#include "engine/xml_support.h"
#include "platform/base/locale.h"
#include "platform/base/strings.h"
#include "toolkit/foundation/string_extensions.h"

namespace {

std::optional<std::string> utf8OrNone(const char* text) {
  if (!text) return std::nullopt;
  std::string s(text);
  if (!base::isValidUTF8(s)) return std::nullopt;
  return s;
}

XPathObjectPtr evaluate(xmlXPathContext* context, const char* expression) {
  return XPathObjectPtr(xmlXPathEvalExpression(BAD_CAST expression, context));
}

xmlNode* firstNode(const XPathObjectPtr& result) {
  return result && result->nodesetval && result->nodesetval->nodeNr > 0 ? result->nodesetval->nodeTab[0] : nullptr;
}

}  // namespace

std::string CHMEPUBDataPath(std::string_view rootFilePath) {
  auto slash = rootFilePath.rfind('/');
  if (slash == std::string_view::npos) return "";
  return std::string(rootFilePath.substr(0, slash + 1));
}

std::unique_ptr<EPUBContainer> EPUBContainer::open(const std::string& filePath) {
  std::unique_ptr<EPUBContainer> container(new EPUBContainer);
  container->archive_ = EPUBArchive::open(filePath);
  if (!container->archive_) return nullptr;
  EPUBPrecheck precheck = CHMEPUBPrecheck(*container->archive_);
  if (!precheck.safeForLibepub) return nullptr;
  container->spineItems_ = precheck.spineItems;
  container->rootFilePath_ = precheck.rootFilePath;
  container->dataPath_ = CHMEPUBDataPath(container->rootFilePath_);
  CHMEnsureXMLParserInitialized();
  container->epub_.reset(epub_open(filePath.c_str(), 0));
  if (!container->epub_) return nullptr;
  container->readPackageDirection();
  return container;
}

EPUBContainer::~EPUBContainer() = default;

// MARK: - Objects

bool EPUBContainer::hasObjectNamed(const std::string& name) {
  // The archive's entry table answers without inflating the entry.
  std::string_view relative = base::hasPrefix(name, "/") ? std::string_view(name).substr(1) : std::string_view(name);
  return archive_->hasEntry(dataPath_ + std::string(relative));
}

std::optional<base::Data> EPUBContainer::readObjectNamed(const std::string& name) {
  std::string relative = base::hasPrefix(name, "/") ? name.substr(1) : name;
  if (relative.find('\0') != std::string::npos) return std::nullopt;
  auto size = archive_->sizeOfEntry(dataPath_ + relative);
  if (!size || *size > kCHMMaxObjectLength) return std::nullopt;
  char* buffer = nullptr;
  int length = epub_get_data(epub_.get(), relative.c_str(), &buffer);
  CHMMallocBuffer owned(buffer);
  if (length < 1 || !buffer) return std::nullopt;
  return base::Data(buffer, buffer + length);
}

std::optional<std::string> EPUBContainer::firstObjectNamed(const std::function<bool(std::string_view name)>& matches) {
  for (const auto& entry : archive_->entries()) {
    if (!base::hasPrefix(entry.name, dataPath_)) continue;
    std::string name = "/" + entry.name.substr(dataPath_.size());
    if (matches(name)) return name;
  }
  return std::nullopt;
}

// MARK: - Identity

std::optional<std::string> EPUBContainer::metadataWithType(epub_metadata type) {
  int count = 0;
  // libepub hands over the array and every string in it.
  std::unique_ptr<unsigned char*, CHMMallocDeleter> values(epub_get_metadata(epub_.get(), type, &count));
  std::vector<XMLStringPtr> strings;
  for (int i = 0; values && i < count; ++i) strings.emplace_back(values.get()[i]);
  if (strings.empty() || !strings.front()) return std::nullopt;
  std::string first(reinterpret_cast<const char*>(strings.front().get()));
  if (!base::isValidUTF8(first)) return std::nullopt;
  return first;
}

std::optional<std::string> EPUBContainer::uniqueID() {
  auto identifier = metadataWithType(EPUB_ID);
  if (!identifier) return std::nullopt;
  std::string trimmed = wpj_trimmedString(*identifier);
  std::erase(trimmed, ' ');
  return trimmed;
}

std::optional<std::string> EPUBContainer::title(base::StringEncoding) { return metadataWithType(EPUB_TITLE); }

// MARK: - Contents, reading order, home page

std::optional<CHMBookContents> EPUBContainer::readContents() { return CHMBookContents{navigationTree(), spinePaths()}; }

std::shared_ptr<CHMTOCItem> EPUBContainer::navigationTree() {
  auto root = std::make_shared<CHMTOCItem>();
  EPUBTOCIteratorPtr points{epub_get_titerator(epub_.get(), TITERATOR_NAVMAP, 0)};
  if (!points) return root;
  // The last item at each level, from the root down: a point at depth d goes under the item at
  // level d - 1 of this path, and a point deeper than the tree has no parent.
  std::vector<std::shared_ptr<CHMTOCItem>> lastPath{root};
  do {
    if (!epub_tit_curr_valid(points.get())) continue;
    // A depth below 1 is read as the top level, so the level never underflows.
    int depth = std::max(1, epub_tit_get_curr_depth(points.get()));
    CHMMallocBuffer label(epub_tit_get_curr_label(points.get()));
    CHMMallocBuffer link(epub_tit_get_curr_link(points.get()));
    std::optional<std::string> path = utf8OrNone(link.get());
    if (path) path = CHMPathForLink(*path);
    auto item = std::make_shared<CHMTOCItem>(utf8OrNone(label.get()), std::move(path));
    auto level = static_cast<size_t>(depth - 1);
    item->setLevel(level);
    if (level >= lastPath.size()) continue;
    lastPath[level]->addChild(item);
    lastPath.resize(level + 1);
    lastPath.push_back(std::move(item));
  } while (epub_tit_next(points.get()));
  return root;
}

std::optional<std::vector<std::string>> EPUBContainer::spinePaths() {
  if (spineItems_ == 0) return std::nullopt;
  EPUBIteratorPtr pages{epub_get_iterator(epub_.get(), EITERATOR_SPINE, 0)};
  if (!pages) return std::nullopt;
  std::vector<std::string> paths;
  for (size_t i = 0; i < spineItems_; ++i) {
    // Each step answers the next page's bytes (the iterator's own), none for a page it cannot read:
    // one whose href is escaped, an empty one. It walks on past such a page, but not past its last
    // item, which the pre-check counted.
    if (i > 0) epub_it_get_next(pages.get());
    // The URL belongs to libepub's manifest; it is copied, never freed.
    auto href = utf8OrNone(epub_it_get_curr_url(pages.get()));
    if (href && !href->empty()) paths.push_back(CHMPathForLink(*href));
  }
  if (paths.empty()) return std::nullopt;
  return paths;
}

std::optional<std::string> EPUBContainer::homePath(const std::optional<std::vector<std::string>>& spine,
                                                   base::StringEncoding) {
  if (!spine || spine->empty()) return std::nullopt;
  return spine->front();
}

// MARK: - Pages

base::StringEncoding EPUBContainer::encodingForPage(base::StringEncoding, const PageBytes&) const {
  return base::kUTF8StringEncoding;
}

CHMPageContext EPUBContainer::pageContext() const {
  // A language written right to left in a horizontal script (Arabic, Hebrew, Persian…) keeps its
  // pages' own direction.
  return {true, rtl_ && !(language_ && base::isRightToLeftLanguage(*language_))};
}

void EPUBContainer::readPackageDirection() {
  auto package = archive_->readEntry(rootFilePath_);
  if (!package) return;
  auto doc = CHMReadXML(*package, "OPF");
  if (!doc) return;
  XPathContextPtr context(xmlXPathNewContext(doc.get()));
  if (!context) return;
  xmlXPathRegisterNs(context.get(), BAD_CAST "opf", BAD_CAST "http://www.idpf.org/2007/opf");
  xmlXPathRegisterNs(context.get(), BAD_CAST "dc", BAD_CAST "http://purl.org/dc/elements/1.1/");
  rtl_ = firstNode(evaluate(context.get(), "//opf:spine[@page-progression-direction='rtl']")) != nullptr;
  if (xmlNode* node = firstNode(evaluate(context.get(), "//dc:language"))) {
    if (XMLStringPtr text{xmlNodeGetContent(node)}) {
      std::string tag = wpj_trimmedString(reinterpret_cast<const char*>(text.get()));
      if (!tag.empty() && base::isValidUTF8(tag)) language_ = std::move(tag);
    }
  }
}
