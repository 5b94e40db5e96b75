#include "engine/chm_document.h"

#include <chm_lib.h>
#include <epub.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>

#include "engine/chm_precheck.h"
#include "engine/chm_system_records.h"
#include "engine/epub_archive.h"
#include "engine/epub_container.h"
#include "engine/epub_precheck.h"
#include "engine/lcid_code_pages.h"
#include "engine/mht_folders.h"
#include "engine/url_scheme.h"
#include "engine/xml_support.h"
#include "platform/base/locale.h"
#include "platform/base/notification_center.h"
#include "platform/base/path.h"
#include "platform/base/strings.h"
#include "toolkit/foundation/string_extensions.h"

namespace {

// Characters a URL host may hold as they are; ":" (read as a port) and "[", "]" are encoded.
constexpr std::string_view kHostCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=";

base::Mutex currentDocumentMutex;
std::shared_ptr<CHMDocument> currentDocumentSlot GUARDED_BY(currentDocumentMutex);

bool isHomePageCandidate(std::string_view path) {
  std::string extension = base::lowercased(base::path::pathExtension(path));
  return base::hasPrefix(extension, "htm") || base::hasPrefix(extension, "mht");
}

bool isContentsFileCandidate(std::string_view path) { return wpj_hasCaseInsensitiveSuffix(path, ".hhc"); }

std::string withLeadingSlash(std::string text) {
  if (!base::hasPrefix(text, "/")) text.insert(0, "/");
  return text;
}

std::string withoutLeadingSlash(std::string_view path) {
  if (base::hasPrefix(path, "/")) path.remove_prefix(1);
  return std::string(path);
}

// The names an object path may stand for, in the order they are looked up: decoded (page URLs and
// contents files write names percent-encoded), then as written (a book's own name may hold "%").
std::vector<std::string> objectNamesForPath(std::string_view path) {
  std::vector<std::string> names;
  if (auto decoded = base::percentDecode(path)) names.push_back(std::move(*decoded));
  if (names.empty() || names.front() != path) names.emplace_back(path);
  return names;
}

// A path as the book names its objects (a CHM contents entry, a URL path read decoded) written the
// way a page URL carries it: percent-encoded, fragment included.
std::string percentEncodedObjectPath(std::string_view path) {
  auto hash = path.rfind('#');
  std::string encoded = base::percentEncode(path.substr(0, hash), base::URLCharacterSet::Path);
  if (hash != std::string_view::npos)
    encoded += "#" + base::percentEncode(path.substr(hash + 1), base::URLCharacterSet::Fragment);
  return encoded;
}

}  // namespace

// MARK: - Opening and closing

std::shared_ptr<CHMDocument> CHMDocument::initWithFileURL(const base::URL& fileURL) {
  std::shared_ptr<CHMDocument> document(new CHMDocument);
  document->fileURL_ = fileURL;
  bool isEPUB = base::lowercased(base::path::pathExtension(fileURL.path())) == "epub";
  document->bookType_ = isEPUB ? CHMBookTypeEPUB : CHMBookTypeCHM;
  base::RecursiveMutexLock guard(document->lock_);
  bool opened = isEPUB ? document->openEPUB() : document->openCHM();
  return opened ? document : nullptr;
}

bool CHMDocument::openEPUB() {
  std::string filePath = fileURL_.path();
  archive_ = EPUBArchive::open(filePath);
  if (!archive_) return false;
  EPUBPrecheck precheck = CHMEPUBPrecheck(*archive_);
  if (!precheck.safeForLibepub) return false;
  epubHasSpineItems_ = precheck.hasSpineItems;
  epubRootFilePath_ = precheck.rootFilePath;
  epubDataPath_ = CHMEPUBDataPath(epubRootFilePath_);
  CHMEnsureXMLParserInitialized();
  epub_.reset(epub_open(filePath.c_str(), 0));
  if (!epub_) return false;
  parseEPUBTOC();
  return true;
}

bool CHMDocument::openCHM() {
  auto precheck = CHMPrecheckFile(fileURL_.path());
  if (!precheck) return false;
  chm_.reset(chm_open(fileURL_.path().c_str()));
  if (!chm_) return false;
  spaceLengths_ = {precheck->fileLength, precheck->compressedSpaceLength};
  chm_set_param(chm_.get(), CHM_PARAM_MAX_BLOCKS_CACHED, kCHMBlocksCached);
  auto system = readCHMObject("/#SYSTEM");
  if (!system) return false;
  userTextEncoding_ = detectedTextEncoding_ = base::kStringEncodingNone;
  if (auto lcid = chm_systemLCID(*system)) detectedTextEncoding_ = CHMEncodingForLCID(*lcid);
  return parseCHMTOC();
}

CHMDocument::~CHMDocument() { cancelLoadMHT(); }

// MARK: - Current document

std::shared_ptr<CHMDocument> CHMDocument::currentDocument() {
  base::MutexLock guard(currentDocumentMutex);
  return currentDocumentSlot;
}

void CHMDocument::setCurrentDocument(std::shared_ptr<CHMDocument> document) {
  std::shared_ptr<CHMDocument> previous;
  {
    base::MutexLock guard(currentDocumentMutex);
    previous = std::move(currentDocumentSlot);
    currentDocumentSlot = document;
  }
  base::Notification notification;
  notification.name = kCHMCurrentDocumentDidChangeNotification;
  notification.object = document.get();
  notification.payload = document;
  base::NotificationCenter::defaultCenter().post(notification);
}

// MARK: - Container reads

bool CHMDocument::resolveCHMObject(const std::string& decodedPath, chmUnitInfo& info) {
  if (!chm_ || decodedPath.empty() || decodedPath.size() >= CHM_MAX_PATHLEN || decodedPath.find('\0') != std::string::npos)
    return false;
  if (chm_resolve_object(chm_.get(), decodedPath.c_str(), &info) != CHM_RESOLVE_SUCCESS) return false;
  // An object must fit in its space (the file, or the compressed content once expanded) before
  // anything is allocated or decompressed for it.
  std::uint64_t space = info.space == 0 || info.space == 1 ? spaceLengths_[static_cast<size_t>(info.space)] : 0;
  return info.length > 0 && info.start <= space && info.length <= space - info.start;
}

std::optional<base::Data> CHMDocument::readCHMObject(const std::string& decodedPath) {
  chmUnitInfo info;
  if (!resolveCHMObject(decodedPath, info) || info.length > kCHMMaxObjectLength) return std::nullopt;
  base::Data bytes(static_cast<size_t>(info.length));
  LONGINT64 read = chm_retrieve_object(chm_.get(), &info, bytes.data(), 0, static_cast<LONGINT64>(info.length));
  if (read != static_cast<LONGINT64>(info.length)) return std::nullopt;
  return bytes;
}

std::optional<base::Data> CHMDocument::readEPUBObject(const std::string& decodedPath) {
  std::string name = withoutLeadingSlash(decodedPath);
  if (!epub_ || name.find('\0') != std::string::npos) return std::nullopt;
  auto size = archive_->sizeOfEntry(epubDataPath_ + name);
  if (!size || *size > kCHMMaxObjectLength) return std::nullopt;
  char* buffer = nullptr;
  int length = epub_get_data(epub_.get(), name.c_str(), &buffer);
  CHMMallocBuffer owned(buffer);
  if (length < 1 || !buffer) return std::nullopt;
  return base::Data(buffer, buffer + length);
}

std::optional<std::string> CHMDocument::firstEnumeratedObject(bool (*matches)(std::string_view path)) {
  if (!chm_) return std::nullopt;
  struct Search {
    bool (*matches)(std::string_view);
    std::optional<std::string> found;
  } search{matches, std::nullopt};
  chm_enumerate_dir(
      chm_.get(), "/", CHM_ENUMERATE_NORMAL,
      [](chmFile*, chmUnitInfo* info, void* context) -> int {
        auto* s = static_cast<Search*>(context);
        std::string_view path(info->path, strnlen(info->path, sizeof info->path));
        if (!s->matches(path)) return CHM_ENUMERATOR_CONTINUE;
        s->found = std::string(path);
        return CHM_ENUMERATOR_SUCCESS;
      },
      &search);
  return search.found;
}

bool CHMDocument::hasObjectNamed(const std::string& name) {
  // EPUB: the archive's entry table answers without inflating the entry.
  if (bookType_ == CHMBookTypeEPUB) return archive_ && archive_->hasEntry(epubDataPath_ + withoutLeadingSlash(name));
  if (!chm_ || name.empty() || name.size() >= CHM_MAX_PATHLEN || name.find('\0') != std::string::npos) return false;
  chmUnitInfo info;
  return chm_resolve_object(chm_.get(), name.c_str(), &info) == CHM_RESOLVE_SUCCESS;
}

std::optional<std::string> CHMDocument::objectNameForPath(std::string_view path) {
  for (std::string& name : objectNamesForPath(path))
    if (hasObjectNamed(name)) return std::move(name);
  return std::nullopt;
}

bool CHMDocument::objectExistsOnPath(std::string_view path) {
  base::RecursiveMutexLock guard(lock_);
  return objectNameForPath(path).has_value();
}

std::optional<base::Data> CHMDocument::rawDataWithObjectPath(std::string_view path) {
  if (readGate_ && !readGate_->waitForPath(path)) return std::nullopt;
  base::RecursiveMutexLock guard(lock_);
  std::string objectPath(path);
  if (objectPath == "/") objectPath = homePath().value_or("");
  if (objectPath.empty()) return std::nullopt;
  for (const std::string& name : objectNamesForPath(objectPath))
    if (auto bytes = bookType_ == CHMBookTypeEPUB ? readEPUBObject(name) : readCHMObject(name)) return bytes;
  return std::nullopt;
}

std::optional<base::Data> CHMDocument::dataWithObjectPath(std::optional<std::string_view> path) {
  if (!path) return std::nullopt;
  std::optional<base::Data> data;
  bool isMHT = isMHTPath(*path);
  if (bookType_ == CHMBookTypeCHM && path->find(kCHMMHTPartsMarker) != std::string_view::npos)
    return mhtPartDataForPath(*path);
  if (isMHT) data = mhtPageDataForPath(*path);
  else data = rawDataWithObjectPath(*path);
  if (isMHT || isHTMLPath(*path)) return htmlDataForData(std::move(data), false);
  return data;
}

// MARK: - Identity and metadata

std::optional<std::string> CHMDocument::metadataWithType(epub_metadata type) {
  base::RecursiveMutexLock guard(lock_);
  if (!epub_) return std::nullopt;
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

std::optional<std::string> CHMDocument::uniqueID() {
  base::RecursiveMutexLock guard(lock_);
  if (bookType_ == CHMBookTypeEPUB) {
    auto identifier = metadataWithType(EPUB_ID);
    if (!identifier) return std::nullopt;
    std::string trimmed = wpj_trimmedString(*identifier);
    std::erase(trimmed, ' ');
    return trimmed;
  }
  if (!chmUniqueID_) {
    auto system = rawDataWithObjectPath("/#SYSTEM");
    if (!system) return std::nullopt;
    chmUniqueID_ = wpj_MD5String(std::string_view(reinterpret_cast<const char*>(system->data()), system->size()));
  }
  return chmUniqueID_;
}

std::optional<std::string> CHMDocument::encodedUniqueID() {
  base::RecursiveMutexLock guard(lock_);
  if (!encodedUniqueID_) {
    auto identifier = uniqueID();
    if (!identifier) return std::nullopt;
    encodedUniqueID_ = base::percentEncode(*identifier, kHostCharacters);
  }
  return encodedUniqueID_;
}

std::optional<std::string> CHMDocument::title() {
  base::RecursiveMutexLock guard(lock_);
  if (bookType_ == CHMBookTypeEPUB) return metadataWithType(EPUB_TITLE);
  if (!chmTitle_) {
    auto text = stringWithOffset(kCHMWindowTitle, kCHMSystemTitle);
    if (text) {
      if (base::hasPrefix(*text, "/")) text->erase(0, 1);
    } else {
      text = base::path::deletingPathExtension(base::path::lastPathComponent(fileURL_.path()));
    }
    chmTitle_ = text;
  }
  return *chmTitle_;
}

base::StringEncoding CHMDocument::userTextEncoding() const { return userTextEncoding_; }

void CHMDocument::setUserTextEncoding(base::StringEncoding encoding) {
  base::RecursiveMutexLock guard(lock_);
  userTextEncoding_ = encoding;
  chmTitle_.reset();
}

base::StringEncoding CHMDocument::textEncoding() const {
  base::StringEncoding user = userTextEncoding_;
  return user != base::kStringEncodingNone ? user : detectedTextEncoding_;
}

// MARK: - System strings, home page, contents file

std::optional<std::string> CHMDocument::stringWithOffset(std::uint64_t windowOffset, std::uint16_t systemCode) {
  return stringWithOffset(windowOffset, systemCode, textEncoding());
}

std::optional<std::string> CHMDocument::stringWithOffset(std::uint64_t windowOffset, std::uint16_t systemCode,
                                                         base::StringEncoding encoding) {
  base::RecursiveMutexLock guard(lock_);
  std::optional<std::string> text;
  auto windows = rawDataWithObjectPath("/#WINDOWS");
  auto strings = rawDataWithObjectPath("/#STRINGS");
  if (windows && strings) text = chm_windowString(*windows, *strings, windowOffset, encoding);
  if (!text)
    if (auto system = rawDataWithObjectPath("/#SYSTEM")) text = chm_systemString(*system, systemCode, encoding);
  if (!text) return std::nullopt;
  return withLeadingSlash(std::move(*text));
}

std::optional<std::string> CHMDocument::homePath() {
  base::RecursiveMutexLock guard(lock_);
  if (!homePath_) homePath_ = computeHomePath();
  return *homePath_;
}

std::optional<std::string> CHMDocument::computeHomePath() {
  if (bookType_ == CHMBookTypeEPUB) {
    if (!spine_ || spine_->empty()) return std::nullopt;
    return spine_->front();
  }
  auto home = stringWithOffset(kCHMWindowHomePage, kCHMSystemHomePage);
  if (!home || !objectExistsOnPath(*home)) {
    for (const char* name : {"index.htm", "index.html", "default.htm", "default.html"}) {
      std::string candidate = std::string("/") + name;
      if (objectExistsOnPath(candidate)) {
        home = candidate;
        break;
      }
    }
  }
  if (!home && spine_ && !spine_->empty()) home = spine_->front();
  if (!home || !objectExistsOnPath(*home))
    if (auto found = firstEnumeratedObject(isHomePageCandidate)) home = found;
  if (home == "/") return std::nullopt;
  return home;
}

std::optional<std::string> CHMDocument::tableOfContentsPath() {
  base::RecursiveMutexLock guard(lock_);
  if (!tableOfContentsPath_) {
    auto path = stringWithOffset(kCHMWindowContentsFile, kCHMSystemContentsFile);
    if (!path || path->find("::") != std::string::npos || !wpj_hasCaseInsensitiveSuffix(*path, "hhc"))
      if (auto found = firstEnumeratedObject(isContentsFileCandidate)) path = found;
    tableOfContentsPath_ = path;
  }
  return *tableOfContentsPath_;
}

// MARK: - Kinds of paths and page URLs

bool CHMDocument::isHTMLPath(std::string_view path) {
  std::string objectPath(path);
  if (objectPath == "/") {
    auto home = homePath();
    if (!home) return false;
    objectPath = *home;
  }
  std::string extension = base::lowercased(base::path::pathExtension(objectPath));
  for (const char* suffix : {"html", "htm", "mht"})
    if (wpj_hasCaseInsensitiveSuffix(extension, suffix)) return true;
  for (const char* marker : {".asp", ".php", ".jsp", ".shtm"}) {
    if (objectPath.find(marker) == std::string::npos) continue;
    // Server pages saved into a book are pages when they start like one; look at the first 128
    // bytes, one character each (ISO Latin 1).
    auto bytes = rawDataWithObjectPath(objectPath);
    if (!bytes) return false;
    std::string head(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(bytes->size(), 128)));
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head.find("<html ") != std::string::npos || head.find("<body ") != std::string::npos;
  }
  return false;
}

bool CHMDocument::isMHTPath(std::string_view path) const {
  if (bookType_ == CHMBookTypeEPUB) return false;
  return base::hasPrefix(base::lowercased(base::path::pathExtension(path)), "mht");
}

base::URL CHMDocument::protocolURLForPath(std::optional<std::string_view> path) {
  static const base::URL notFound = *base::URL::URLWithString(CHMURLStringForHost(kCHMNotFoundHost));
  if (!path || path->empty()) return notFound;
  // CHM paths (contents entries, spine, home page, a stored page's URL path) are the objects' own
  // names; EPUB paths are the package's hrefs, encoded already, unless they cannot be decoded (a
  // stored URL path). The normal form decodes once, so a name is encoded exactly once before it.
  bool isObjectName =
      bookType_ == CHMBookTypeCHM || !base::percentDecode(wpj_pathByTrimmingFragment(*path)).has_value();
  std::string objectPath = isObjectName ? percentEncodedObjectPath(*path) : std::string(*path);
  std::string text = CHMURLStringForHost(encodedUniqueID().value_or("")) + wpj_normalizedURLPath(objectPath);
  return base::URL::URLWithString(text).value_or(notFound);
}

base::URL CHMDocument::protocolURLForTOCItem(const CHMTOCItem& item) {
  if (!item.path()) return protocolURLForPath(std::nullopt);
  return protocolURLForPath(*item.path());
}

// MARK: - Right-to-left page progression and the book's language

namespace {

XPathObjectPtr evaluate(xmlXPathContext* context, const char* expression) {
  return XPathObjectPtr(xmlXPathEvalExpression(BAD_CAST expression, context));
}

xmlNode* firstNode(const XPathObjectPtr& result) {
  return result && result->nodesetval && result->nodesetval->nodeNr > 0 ? result->nodesetval->nodeTab[0] : nullptr;
}

}  // namespace

void CHMDocument::readPackageDirection() {
  if (rtl_) return;
  rtl_ = false;
  if (bookType_ != CHMBookTypeEPUB || !archive_) return;
  auto package = archive_->readEntry(epubRootFilePath_);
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

bool CHMDocument::isRTLMode() {
  base::RecursiveMutexLock guard(lock_);
  readPackageDirection();
  return *rtl_;
}

std::optional<std::string> CHMDocument::language() {
  base::RecursiveMutexLock guard(lock_);
  readPackageDirection();
  return language_;
}

bool CHMDocument::isVerticalWritingMode() {
  base::RecursiveMutexLock guard(lock_);
  readPackageDirection();
  return *rtl_ && !(language_ && base::isRightToLeftLanguage(*language_));
}
