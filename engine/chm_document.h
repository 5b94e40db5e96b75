#pragma once
// One open book, CHM or EPUB, over the container of its format (engine/book_container.h). It
// answers every question about the book: identifier, title, encodings, home page, contents tree and
// spine, the bytes of any object by its path, pages prepared for the web view, MHT pages unpacked
// and page text. Every public member that reaches the container takes the document's lock once, so
// a document may be used from the main thread and from background queues at once.
#include <epub_shared.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/book_container.h"
#include "engine/chm_search_result.h"
#include "engine/chm_toc_item.h"
#include "engine/mht_folders.h"
#include "engine/page_preparation.h"
#include "engine/read_gate.h"
#include "platform/base/mutex.h"
#include "platform/base/string_encoding.h"
#include "platform/base/url.h"
#include "platform/base/value.h"
#include "platform/dispatch/run_loop.h"

namespace dispatch {
class OperationQueue;
}

inline constexpr const char* kCHMCurrentDocumentDidChangeNotification = "kCHMCurrentDocumentDidChangeNotification";

class CHMDocument : public std::enable_shared_from_this<CHMDocument> {
 public:
  using BookType = CHMBookType;
  static constexpr BookType CHMBookTypeCHM = ::CHMBookTypeCHM;
  static constexpr BookType CHMBookTypeEPUB = ::CHMBookTypeEPUB;
  using TOCPathItemMap = std::map<std::string, std::shared_ptr<CHMTOCItem>>;

  // Opens the book; none when it cannot be read as one.
  static std::shared_ptr<CHMDocument> initWithFileURL(const base::URL& fileURL);
  ~CHMDocument();
  CHMDocument(const CHMDocument&) = delete;
  CHMDocument& operator=(const CHMDocument&) = delete;

  // The book being read, shared by the screens that have no document of their own. Setting it
  // posts kCHMCurrentDocumentDidChangeNotification (object: the document, or null) on the caller's thread.
  static std::shared_ptr<CHMDocument> currentDocument();
  static void setCurrentDocument(std::shared_ptr<CHMDocument> document);

  const base::URL& fileURL() const { return fileURL_; }
  std::int64_t bookType() const { return format_->bookType(); }

  std::optional<std::string> uniqueID() EXCLUDES(lock_);
  // The identifier as a URL host: percent-encoded except for unreserved characters and sub-delimiters.
  std::optional<std::string> encodedUniqueID() EXCLUDES(lock_);
  std::optional<std::string> title() EXCLUDES(lock_);
  // The spine progresses right to left (EPUB): pages turn the other way.
  bool isRTLMode() const { return format_->isRTLMode(); }
  // The book's language: the package's first dc:language, trimmed (EPUB); none when it has none.
  std::optional<std::string> language() const { return format_->language(); }
  // Pages are set in vertical writing, their text scaled up by the reader: the spine progresses right
  // to left, unless the book's language is one written right to left in a horizontal script (Arabic,
  // Hebrew, Persian…), whose pages keep their own direction.
  bool isVerticalWritingMode() const { return format_->pageContext().isVerticalWriting; }
  std::optional<std::string> homePath() EXCLUDES(lock_);
  std::optional<std::string> tableOfContentsPath() EXCLUDES(lock_);

  base::StringEncoding userTextEncoding() const;
  // Drops the cached title, which depends on the encoding.
  void setUserTextEncoding(base::StringEncoding encoding) EXCLUDES(lock_);
  base::StringEncoding detectedTextEncoding() const { return format_->detectedTextEncoding(); }
  base::StringEncoding textEncoding() const;

  // Object paths (engine/book_paths.h): every look-up reads the path back as a name (percent-decoded)
  // first, then as written, so that a decoded path whose name holds "%" is found too.
  bool objectExistsOnPath(std::string_view path) EXCLUDES(lock_);
  // Every read of an object's bytes passes the gate first, when the book has one (set before the
  // document is shared, never changed afterwards).
  void setReadGate(std::shared_ptr<CHMReadGate> gate) { readGate_ = std::move(gate); }
  const std::shared_ptr<CHMReadGate>& readGate() const { return readGate_; }
  std::optional<base::Data> rawDataWithObjectPath(std::string_view path) EXCLUDES(lock_);
  std::optional<base::Data> dataWithObjectPath(std::optional<std::string_view> path) EXCLUDES(lock_);
  bool isHTMLPath(std::string_view path) EXCLUDES(lock_);
  bool isMHTPath(std::string_view path) const { return format_->isMHTPath(path); }
  // The page URL of a path: the identifier as host, the path in its normal form (wpj_normalizedURLPath).
  base::URL protocolURLForPath(std::optional<std::string_view> path) EXCLUDES(lock_);
  base::URL protocolURLForTOCItem(const CHMTOCItem& item) EXCLUDES(lock_);

  std::optional<std::string> metadataWithType(epub_metadata type) EXCLUDES(lock_);
  std::optional<std::string> stringWithOffset(std::uint64_t windowOffset, std::uint16_t systemCode) EXCLUDES(lock_);
  std::optional<std::string> stringWithOffset(std::uint64_t windowOffset, std::uint16_t systemCode,
                                              base::StringEncoding encoding) EXCLUDES(lock_);

  // Encodings: of a page, and the sources it is chosen from.
  base::StringEncoding bestMatchingEncodingForHTMLPath(std::string_view path) EXCLUDES(lock_);
  base::StringEncoding HTMLMetaEncodingForPath(std::string_view path) EXCLUDES(lock_);
  base::StringEncoding chardetEncodingForPath(std::string_view path) EXCLUDES(lock_);
  // The same choice over a page's bytes already read (the page itself, or its unpacked MHT file).
  base::StringEncoding bestMatchingEncodingForHTMLData(const base::Data& bytes) const;
  base::StringEncoding metaEncodingForData(const base::Data& bytes) const;
  base::StringEncoding chardetEncodingForData(const base::Data& bytes) const;
  // The encoding the contents file is parsed under.
  base::StringEncoding tableOfContentsEncoding() EXCLUDES(lock_);

  // Contents tree, reading order and path map, built while the book opens.
  std::shared_ptr<CHMTOCItem> rootTOCItem() const { return rootTOCItem_; }
  const std::optional<std::vector<std::string>>& spine() const { return spine_; }
  const std::optional<TOCPathItemMap>& tableOfContentsPathItemMap() const { return pathItemMap_; }
  // The item of a path as written, as the book names it another way (percent-encoded, or, in a CHM
  // book, in other case), or of its page without the fragment.
  std::shared_ptr<CHMTOCItem> TOCItemAtRelativePath(std::optional<std::string_view> path) const;
  // The position in the spine of a page URL's page: the entry that names its page without a fragment,
  // else with the URL's fragment, else the first that names the page at all; -1 for none. Names are
  // compared as the book compares them.
  std::int64_t spineIndexForPageURL(const base::URL& url) const;

  // Page resources injected into every page prepared afterwards; set on the main thread before
  // pages are requested.
  std::vector<std::string> extraCSSFiles() const EXCLUDES(lock_);
  void setExtraCSSFiles(std::vector<std::string> names) EXCLUDES(lock_);
  std::vector<std::string> extraJSFiles() const EXCLUDES(lock_);
  void setExtraJSFiles(std::vector<std::string> names) EXCLUDES(lock_);
  std::optional<std::string> extraCSS() const EXCLUDES(lock_);
  void setExtraCSS(std::optional<std::string> css) EXCLUDES(lock_);
  bool extraTextFormatEnabled() const EXCLUDES(lock_);
  void setExtraTextFormatEnabled(bool enabled) EXCLUDES(lock_);

  // The page with the reader's resources injected; none for no bytes.
  std::optional<base::Data> htmlDataForData(std::optional<base::Data> data, bool onlyHead) EXCLUDES(lock_);

  // An object as the web view serves it: the data of dataWithObjectPath and, for a page, the
  // encoding that reads it. A page whose encoding no web engine reads by its label is transcoded
  // to UTF-8 and answered as UTF-8, so the label always matches the bytes.
  struct PreparedObject {
    base::Data data;
    base::StringEncoding encoding = base::kStringEncodingNone;  // none: not a page
  };
  std::optional<PreparedObject> preparedObjectWithPath(std::optional<std::string_view> path) EXCLUDES(lock_);

  // MHT pages of a CHM book, unpacked once into a folder of the Library and served from there.
  using CHMMHTAvailableBlock = std::function<void(const std::string& objectPath)>;
  // The Library folder that holds every book's unpacked pages.
  base::URL mhtExtrationURL();
  // This book's folder in it; none when the book has no identifier or it is not one safe path
  // component.
  std::optional<base::URL> mhtBookFolderURL() EXCLUDES(lock_);
  // True once the page has been unpacked (its page file exists).
  bool isMHTAvailableAtPath(std::string_view path) EXCLUDES(lock_);
  // The file the page is unpacked into; none when the book has no identifier or the path is unreadable.
  std::optional<std::string> pathForExtractedMHT(std::string_view path) EXCLUDES(lock_);
  // Drops the waiting unpacks and queues this page's. `availableBlock` runs on the main queue once
  // the unpack has ended (also when it failed: the page then stays unavailable); not at all when the
  // page was unpacked already.
  void loadMHTAtPath(std::string_view path, CHMMHTAvailableBlock availableBlock);
  // Drops the unpacks that have not started.
  void cancelLoadMHT();
  // The queue the unpacks run on, one at a time; made on first use.
  std::shared_ptr<dispatch::OperationQueue> mhtOperationQueue();
  // Appends the object's bytes to the file, in slices; true when every byte was written.
  bool extractRawDataToFile(const std::string& filePath, std::string_view objectPath) EXCLUDES(lock_);
  // The unpacked page file and a part file of an unpacked page; none until unpacked.
  std::optional<base::Data> mhtPageDataForPath(std::string_view path) EXCLUDES(lock_);
  std::optional<base::Data> mhtPartDataForPath(std::string_view path) EXCLUDES(lock_);

  // The readable text of a page (body text without style and script); none when it has none.
  std::optional<std::string> plainTextForHTMLAtObjectPath(std::string_view path) EXCLUDES(lock_);
  // Its two steps: reading the page (the unpacked file of an MHT page), and the text of bytes read.
  // A whole-book search reads pages in order on one thread, which suits the book's compression,
  // and extracts their text on others.
  std::optional<base::Data> pageBytesForPlainText(std::string_view path) EXCLUDES(lock_);
  std::optional<std::string> plainTextForHTMLData(const base::Data& bytes) const;

  // The whole-book search's record, kept between searches. Main thread only.
  std::shared_ptr<CHMSearchInfo> lastSearchInfo() const {
    dispatch::checkMainThread("a document's last search");
    return lastSearchInfo_;
  }
  void setLastSearchInfo(std::shared_ptr<CHMSearchInfo> info) {
    dispatch::checkMainThread("a document's last search");
    lastSearchInfo_ = std::move(info);
  }

 private:
  CHMDocument() = default;
  // Contents tree, reading order and path map from what the container read; while the book opens.
  void takeContents(CHMBookContents contents);

  // Under the lock: the container and the values worked out from it on first use.
  std::optional<std::string> uniqueIDLocked() REQUIRES(lock_);
  std::optional<std::string> encodedUniqueIDLocked() REQUIRES(lock_);
  std::optional<std::string> homePathLocked() REQUIRES(lock_);
  std::shared_ptr<const std::string> injectedElementsLocked() REQUIRES(lock_);
  // The folders of an MHT page of this book; none without an identifier.
  std::optional<CHMMHTFolders> mhtFoldersForPage(std::string_view path) EXCLUDES(lock_);

  // The key of a page path (its fragment dropped) under which paths of one object compare equal.
  std::string keyForPage(std::string_view path) const;

  // Every call of the container, and the state below that changes after opening.
  mutable base::Mutex lock_;
  std::unique_ptr<CHMBookContainer> container_ PT_GUARDED_BY(lock_);
  CHMPageResources pageResources_ GUARDED_BY(lock_);
  // The elements injected into every page, built once per change of the resources.
  std::shared_ptr<const std::string> injectedElements_ GUARDED_BY(lock_);
  // Worked out on first use and kept; the title until the reader's encoding changes.
  std::optional<std::string> uniqueID_ GUARDED_BY(lock_), encodedUniqueID_ GUARDED_BY(lock_);
  std::optional<std::optional<std::string>> title_ GUARDED_BY(lock_), homePath_ GUARDED_BY(lock_);

  // The container's const side: what it settled while opening and the rules of its format, read
  // without the lock.
  const CHMBookContainer* format_ = nullptr;
  // Set while the book opens, read-only afterwards.
  base::URL fileURL_ = base::URL::fileURLWithPath("/");
  std::shared_ptr<CHMTOCItem> rootTOCItem_;
  std::optional<std::vector<std::string>> spine_;
  std::optional<TOCPathItemMap> pathItemMap_;
  // The spine's pages and the path map by key, for paths written another way than the book's.
  struct SpineKey {
    std::string page;
    std::optional<std::string> fragment;
  };
  std::vector<SpineKey> spineKeys_;
  TOCPathItemMap itemsByKey_;

  // Read without the lock: page text is extracted on several threads while a page is being read.
  std::atomic<base::StringEncoding> userTextEncoding_ = base::kStringEncodingNone;

  // MHT unpacking: one operation at a time, dropped when the document goes away.
  void unpackMHT(const std::string& path, const CHMMHTAvailableBlock& availableBlock);
  base::Mutex mhtMutex_;
  std::shared_ptr<dispatch::OperationQueue> mhtQueue_ GUARDED_BY(mhtMutex_);
  std::optional<base::URL> mhtExtrationURL_ GUARDED_BY(mhtMutex_);

  std::shared_ptr<CHMSearchInfo> lastSearchInfo_;
  std::shared_ptr<CHMReadGate> readGate_;
};
