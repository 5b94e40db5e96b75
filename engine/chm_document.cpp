/*
 * Wraps a book container, CHM or EPUB, as the document the reader uses, taking lock_ around
 * container access and keeping the identifier, its URL-encoded form, the title and the home path
 * once worked out. initWithFileURL picks the container from the file extension, reads and keeps
 * its contents, then stores the container under the lock. Object reads first wait on the read gate
 * when one is set, then go to the container; MHT parts, MHT pages and HTML pages each take their
 * own route. A process-wide current document is held under its own mutex, and each change posts a
 * notification.
 */
#include "engine/chm_document.h"

#include <algorithm>
#include <cctype>

#include "engine/book_paths.h"
#include "engine/chm_container.h"
#include "engine/chm_system_records.h"
#include "engine/epub_container.h"
#include "engine/url_scheme.h"
#include "platform/base/notification_center.h"
#include "platform/base/path.h"
#include "platform/base/strings.h"
#include "toolkit/foundation/string_extensions.h"

namespace {

// Characters a URL host may hold as they are; ":" (read as a port) and "[", "]" are encoded.
constexpr std::string_view kHostCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=";

// Guards only the current-document slot, separately from each document's lock_.
base::Mutex currentDocumentMutex;
std::shared_ptr<CHMDocument> currentDocumentSlot GUARDED_BY(currentDocumentMutex);

std::unique_ptr<CHMBookContainer> openContainer(const base::URL& fileURL) {
  // A file whose extension is not "epub" (in any case) is tried as a CHM book.
  if (base::lowercased(base::path::pathExtension(fileURL.path())) == "epub") return EPUBContainer::open(fileURL.path());
  // Every extension other than "epub", including none, is tried as CHM.
  return CHMContainer::open(fileURL.path());
}

}  // namespace

// MARK: - Opening and closing

std::shared_ptr<CHMDocument> CHMDocument::initWithFileURL(const base::URL& fileURL) {
  auto container = openContainer(fileURL);
  if (!container) return nullptr;
  auto contents = container->readContents();
  // Contents that failed to parse (for example an oversized contents file) refuse the whole
  // document.
  if (!contents) return nullptr;
  std::shared_ptr<CHMDocument> document(new CHMDocument);
  document->fileURL_ = fileURL;
  // A raw pointer into the container, which the document owns from here on, so it stays valid as
  // long as the document.
  document->format_ = container.get();
  document->takeContents(std::move(*contents));
  base::MutexLock guard(document->lock_);
  document->container_ = std::move(container);
  return document;
}

// MHT loads are cancelled before members are torn down.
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
    // The previous document is moved out here and released only when the function returns, so its
    // destructor runs outside currentDocumentMutex and after the notification.
    previous = std::move(currentDocumentSlot);
    currentDocumentSlot = document;
  }
  base::Notification notification;
  notification.name = kCHMCurrentDocumentDidChangeNotification;
  notification.object = document.get();
  // The payload holds a shared reference, so observers can keep the new document alive.
  notification.payload = document;
  base::NotificationCenter::defaultCenter().post(notification);
}

// MARK: - Objects

bool CHMDocument::objectExistsOnPath(std::string_view path) {
  base::MutexLock guard(lock_);
  return container_->nameOfObjectAtPath(path).has_value();
}

std::optional<base::Data> CHMDocument::rawDataWithObjectPath(std::string_view path) {
  // The gate is waited on before lock_ is taken, so a held read does not hold lock_ while it
  // waits; a path the gate refuses gives none.
  if (readGate_ && !readGate_->waitForPath(path)) return std::nullopt;
  base::MutexLock guard(lock_);
  std::optional<std::string> objectPath(path);
  // "/" stands for the home page; a book with no home page gives none.
  if (objectPath == "/") objectPath = homePathLocked();
  if (!objectPath || objectPath->empty()) return std::nullopt;
  return container_->readObjectAtPath(*objectPath);
}

std::optional<base::Data> CHMDocument::dataWithObjectPath(std::optional<std::string_view> path) {
  if (!path) return std::nullopt;
  // MHT parts are checked first, before the page test, and go to their own reader.
  if (format_->isMHTPartPath(*path)) return mhtPartDataForPath(*path);
  const bool isMHT = isMHTPath(*path);
  auto data = isMHT ? mhtPageDataForPath(*path) : rawDataWithObjectPath(*path);
  // MHT and HTML pages pass through htmlDataForData; any other object is returned as read.
  if (isMHT || isHTMLPath(*path)) return htmlDataForData(std::move(data), false);
  return data;
}

// MARK: - Identity and metadata

std::optional<std::string> CHMDocument::metadataWithType(epub_metadata type) {
  base::MutexLock guard(lock_);
  return container_->metadataWithType(type);
}

std::optional<std::string> CHMDocument::uniqueIDLocked() {
  // A none result is not kept, so each call asks the container again until it gives an identifier.
  if (!uniqueID_) uniqueID_ = container_->uniqueID();
  return uniqueID_;
}

std::optional<std::string> CHMDocument::uniqueID() {
  base::MutexLock guard(lock_);
  return uniqueIDLocked();
}

std::optional<std::string> CHMDocument::encodedUniqueIDLocked() {
  if (!encodedUniqueID_) {
    auto identifier = uniqueIDLocked();
    if (!identifier) return std::nullopt;
    // The identifier becomes a URL host, so characters outside kHostCharacters are
    // percent-encoded.
    encodedUniqueID_ = base::percentEncode(*identifier, kHostCharacters);
  }
  return encodedUniqueID_;
}

std::optional<std::string> CHMDocument::encodedUniqueID() {
  base::MutexLock guard(lock_);
  return encodedUniqueIDLocked();
}

std::optional<std::string> CHMDocument::title() {
  base::MutexLock guard(lock_);
  // Worked out in the current text encoding and kept; setUserTextEncoding clears it.
  if (!title_) title_ = container_->title(textEncoding());
  return *title_;
}

base::StringEncoding CHMDocument::userTextEncoding() const { return userTextEncoding_; }

void CHMDocument::setUserTextEncoding(base::StringEncoding encoding) {
  base::MutexLock guard(lock_);
  userTextEncoding_ = encoding;
  title_.reset();
}

base::StringEncoding CHMDocument::textEncoding() const {
  // The reader's chosen encoding overrides the one detected from the book.
  base::StringEncoding user = userTextEncoding_;
  return user != base::kStringEncodingNone ? user : detectedTextEncoding();
}

// MARK: - System strings, home page, contents file

std::optional<std::string> CHMDocument::stringWithOffset(std::uint64_t windowOffset, std::uint16_t systemCode) {
  return stringWithOffset(windowOffset, systemCode, textEncoding());
}

std::optional<std::string> CHMDocument::stringWithOffset(std::uint64_t windowOffset, std::uint16_t systemCode,
                                                         base::StringEncoding encoding) {
  base::MutexLock guard(lock_);
  return container_->stringWithOffset(windowOffset, systemCode, encoding);
}

std::optional<std::string> CHMDocument::homePathLocked() {
  // Worked out once from the spine and the current encoding, and then kept.
  if (!homePath_) homePath_ = container_->homePath(spine_, textEncoding());
  return *homePath_;
}

std::optional<std::string> CHMDocument::homePath() {
  base::MutexLock guard(lock_);
  return homePathLocked();
}

std::optional<std::string> CHMDocument::tableOfContentsPath() {
  base::MutexLock guard(lock_);
  return container_->tableOfContentsPath();
}

// MARK: - Kinds of paths and page URLs

bool CHMDocument::isHTMLPath(std::string_view path) {
  std::optional<std::string> objectPath(path);
  if (objectPath == "/") objectPath = homePath();
  if (!objectPath) return false;
  std::string extension = base::lowercased(base::path::pathExtension(*objectPath));
  // The test is on the end of the extension, so "xhtml" also counts as HTML.
  for (const char* suffix : {"html", "htm", "mht"})
    if (wpj_hasCaseInsensitiveSuffix(extension, suffix)) return true;
  for (const char* marker : {".asp", ".php", ".jsp", ".shtm"}) {
    if (objectPath->find(marker) == std::string::npos) continue;
    // Server pages saved into a book are pages when they start like one; look at the first 128
    // bytes, one character each (ISO Latin 1).
    auto bytes = rawDataWithObjectPath(*objectPath);
    if (!bytes) return false;
    // Each byte becomes one character and is lowercased on its own, so a multi-byte encoding is
    // not decoded here.
    std::string head(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(bytes->size(), 128)));
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The first marker found in the path decides; the remaining markers are not tried.
    return head.find("<html ") != std::string::npos || head.find("<body ") != std::string::npos;
  }
  return false;
}

base::URL CHMDocument::protocolURLForPath(std::optional<std::string_view> path) {
  // Built once; any path that is empty or cannot form a URL maps to this not-found address.
  static const base::URL notFound = *base::URL::URLWithString(CHMURLStringForHost(kCHMNotFoundHost));
  if (!path || path->empty()) return notFound;
  // With no identifier the host is empty.
  std::string host = encodedUniqueID().value_or("");
  return base::URL::URLWithString(CHMURLStringForHost(host) + wpj_normalizedURLPath(*path)).value_or(notFound);
}

base::URL CHMDocument::protocolURLForTOCItem(const CHMTOCItem& item) {
  if (!item.path()) return protocolURLForPath(std::nullopt);
  return protocolURLForPath(*item.path());
}
