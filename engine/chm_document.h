#pragma once
// One open book, CHM (through chmlib) or EPUB (through libepub). It answers every question about
// the book: identifier, title, encodings, home page, contents tree and spine, and the bytes of any
// object by its path. Every read of one book goes through its lock, so a document may be used from
// the main thread and from background queues at once.
#include <epub_shared.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chm_search_result.h"
#include "engine/container_handles.h"
#include "engine/chm_toc_item.h"
#include "engine/page_preparation.h"
#include "engine/read_gate.h"
#include "platform/base/mutex.h"
#include "platform/base/string_encoding.h"
#include "platform/base/url.h"
#include "platform/base/value.h"
#include "platform/dispatch/run_loop.h"

class EPUBArchive;
struct chmUnitInfo;
namespace dispatch {
class OperationQueue;
}

// chmlib's cache of decompressed blocks per open book. Whole-book reads (search) revisit blocks
// that hold several small pages; chmlib's default of 5 is raised.
inline constexpr int kCHMBlocksCached = 64;

inline constexpr const char* kCHMCurrentDocumentDidChangeNotification = "kCHMCurrentDocumentDidChangeNotification";

class CHMDocument : public std::enable_shared_from_this<CHMDocument> {
 public:
  enum BookType : std::int64_t { CHMBookTypeCHM = 0, CHMBookTypeEPUB = 1 };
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
  std::int64_t bookType() const { return bookType_; }

  std::optional<std::string> uniqueID();
  // The identifier as a URL host: percent-encoded except for unreserved characters and sub-delimiters.
  std::optional<std::string> encodedUniqueID();
  std::optional<std::string> title();
  // The spine progresses right to left (EPUB): pages turn the other way.
  bool isRTLMode();
  // The book's language: the package's first dc:language, trimmed (EPUB); none when it has none.
  std::optional<std::string> language();
  // Pages are set in vertical writing, their text scaled up by the reader: the spine progresses right
  // to left, unless the book's language is one written right to left in a horizontal script (Arabic,
  // Hebrew, Persian…), whose pages keep their own direction.
  bool isVerticalWritingMode();
  std::optional<std::string> homePath();
  std::optional<std::string> tableOfContentsPath();

  base::StringEncoding userTextEncoding() const;
  // Drops the cached title, which depends on the encoding.
  void setUserTextEncoding(base::StringEncoding encoding);
  base::StringEncoding detectedTextEncoding() const { return detectedTextEncoding_; }
  base::StringEncoding textEncoding() const;

  // Every look-up by object path tries the path percent-decoded first, then as written, so that
  // an object whose own name holds "%" is found too.
  bool objectExistsOnPath(std::string_view path);
  // Every read of an object's bytes passes the gate first, when the book has one (set before the
  // document is shared, never changed afterwards).
  void setReadGate(std::shared_ptr<CHMReadGate> gate) { readGate_ = std::move(gate); }
  const std::shared_ptr<CHMReadGate>& readGate() const { return readGate_; }
  std::optional<base::Data> rawDataWithObjectPath(std::string_view path);
  std::optional<base::Data> dataWithObjectPath(std::optional<std::string_view> path);
  bool isHTMLPath(std::string_view path);
  bool isMHTPath(std::string_view path) const;
  base::URL protocolURLForPath(std::optional<std::string_view> path);
  base::URL protocolURLForTOCItem(const CHMTOCItem& item);

  std::optional<std::string> metadataWithType(epub_metadata type);
  std::optional<std::string> stringWithOffset(std::uint64_t windowOffset, std::uint16_t systemCode);
  std::optional<std::string> stringWithOffset(std::uint64_t windowOffset, std::uint16_t systemCode,
                                              base::StringEncoding encoding);

  // Encodings: of a page, and the sources it is chosen from.
  base::StringEncoding bestMatchingEncodingForHTMLPath(std::string_view path);
  base::StringEncoding HTMLMetaEncodingForPath(std::string_view path);
  base::StringEncoding chardetEncodingForPath(std::string_view path);
  // The same choice over a page's bytes already read (the page itself, or its unpacked MHT file).
  base::StringEncoding bestMatchingEncodingForHTMLData(const base::Data& bytes);
  base::StringEncoding metaEncodingForData(const base::Data& bytes);
  base::StringEncoding chardetEncodingForData(const base::Data& bytes);
  // The encoding the contents file is parsed under.
  base::StringEncoding tableOfContentsEncoding();

  // Contents tree, reading order and path map, built while the book opens.
  std::shared_ptr<CHMTOCItem> rootTOCItem() const { return rootTOCItem_; }
  const std::optional<std::vector<std::string>>& spine() const { return spine_; }
  const std::optional<TOCPathItemMap>& tableOfContentsPathItemMap() const { return pathItemMap_; }
  std::shared_ptr<CHMTOCItem> TOCItemAtRelativePath(std::optional<std::string_view> path) const;

  // Page resources injected into every page prepared afterwards; set on the main thread before
  // pages are requested.
  std::vector<std::string> extraCSSFiles() const;
  void setExtraCSSFiles(std::vector<std::string> names);
  std::vector<std::string> extraJSFiles() const;
  void setExtraJSFiles(std::vector<std::string> names);
  std::optional<std::string> extraCSS() const;
  void setExtraCSS(std::optional<std::string> css);
  bool extraTextFormatEnabled() const;
  void setExtraTextFormatEnabled(bool enabled);

  // The page with the reader's resources injected; none for no bytes.
  std::optional<base::Data> htmlDataForData(std::optional<base::Data> data, bool onlyHead);

  // An object as the web view serves it: the data of dataWithObjectPath and, for a page, the
  // encoding that reads it. A page whose encoding no web engine reads by its label is transcoded
  // to UTF-8 and answered as UTF-8, so the label always matches the bytes.
  struct PreparedObject {
    base::Data data;
    base::StringEncoding encoding = base::kStringEncodingNone;  // none: not a page
  };
  std::optional<PreparedObject> preparedObjectWithPath(std::optional<std::string_view> path);

  // MHT pages of a CHM book, unpacked once into a folder of the Library and served from there.
  using CHMMHTAvailableBlock = std::function<void(const std::string& objectPath)>;
  // The Library folder that holds every book's unpacked pages.
  base::URL mhtExtrationURL();
  // This book's folder in it; none when the book has no identifier or it is not one safe path
  // component.
  std::optional<base::URL> mhtBookFolderURL();
  // True once the page has been unpacked (its page file exists).
  bool isMHTAvailableAtPath(std::string_view path);
  // The file the page is unpacked into; none when the book has no identifier or the path is unreadable.
  std::optional<std::string> pathForExtractedMHT(std::string_view path);
  // Drops the waiting unpacks and queues this page's. `availableBlock` runs on the main queue once
  // the unpack has ended (also when it failed: the page then stays unavailable); not at all when the
  // page was unpacked already.
  void loadMHTAtPath(std::string_view path, CHMMHTAvailableBlock availableBlock);
  // Drops the unpacks that have not started.
  void cancelLoadMHT();
  // The queue the unpacks run on, one at a time; made on first use.
  std::shared_ptr<dispatch::OperationQueue> mhtOperationQueue();
  // Appends the object's bytes to the file, in slices; true when every byte was written.
  bool extractRawDataToFile(const std::string& filePath, std::string_view objectPath);
  // The unpacked page file and a part file of an unpacked page; none until unpacked.
  std::optional<base::Data> mhtPageDataForPath(std::string_view path);
  std::optional<base::Data> mhtPartDataForPath(std::string_view path);

  // The readable text of a page (body text without style and script); none when it has none.
  std::optional<std::string> plainTextForHTMLAtObjectPath(std::string_view path);
  // Its two steps: reading the page (the unpacked file of an MHT page), and the text of bytes read.
  // A whole-book search reads pages in order on one thread, which suits the book's compression,
  // and extracts their text on others.
  std::optional<base::Data> pageBytesForPlainText(std::string_view path);
  std::optional<std::string> plainTextForHTMLData(const base::Data& bytes);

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
  bool openEPUB() REQUIRES(lock_);
  bool openCHM() REQUIRES(lock_);

  // Container reads by the object's own name.
  // A CHM object that fits in its space (the file, or the compressed content expanded), resolved.
  bool resolveCHMObject(const std::string& decodedPath, chmUnitInfo& info) REQUIRES(lock_);
  std::optional<base::Data> readCHMObject(const std::string& decodedPath) REQUIRES(lock_);
  std::optional<base::Data> readEPUBObject(const std::string& decodedPath) REQUIRES(lock_);
  bool hasObjectNamed(const std::string& decodedPath) REQUIRES(lock_);
  // The name under which the container holds the object of a path (see objectExistsOnPath).
  std::optional<std::string> objectNameForPath(std::string_view path) REQUIRES(lock_);
  std::optional<std::string> firstEnumeratedObject(bool (*matches)(std::string_view path)) REQUIRES(lock_);
  std::optional<std::string> computeHomePath() REQUIRES(lock_);

  // Contents tree and spine, built while the book opens. False for a CHM contents file beyond its
  // budget: the book is refused.
  bool parseCHMTOC() REQUIRES(lock_);
  void parseEPUBTOC() REQUIRES(lock_);
  void buildLinearAndMap();

  // Every read of the container, and the state below that changes after opening.
  mutable base::RecursiveMutex lock_;
  CHMPageResources pageResources_ GUARDED_BY(lock_);
  // The elements injected into every page, built once per change of the resources.
  std::shared_ptr<const std::string> injectedElements_ GUARDED_BY(lock_);
  CHMFilePtr chm_ GUARDED_BY(lock_);
  // How many bytes each CHM space holds: the file (uncompressed), the compressed content expanded.
  std::array<std::uint64_t, 2> spaceLengths_ GUARDED_BY(lock_){};
  EPUBPtr epub_ GUARDED_BY(lock_);
  std::unique_ptr<EPUBArchive> archive_ GUARDED_BY(lock_);
  std::string epubRootFilePath_ GUARDED_BY(lock_), epubDataPath_ GUARDED_BY(lock_);
  bool epubHasSpineItems_ GUARDED_BY(lock_) = false;

  // Worked out on first use and kept.
  std::optional<std::string> chmUniqueID_ GUARDED_BY(lock_), encodedUniqueID_ GUARDED_BY(lock_);
  std::optional<std::optional<std::string>> chmTitle_ GUARDED_BY(lock_), homePath_ GUARDED_BY(lock_),
      tableOfContentsPath_ GUARDED_BY(lock_);
  // The spine's direction and the book's language, read from the package once, together.
  void readPackageDirection() REQUIRES(lock_);
  std::optional<bool> rtl_ GUARDED_BY(lock_);
  std::optional<std::string> language_ GUARDED_BY(lock_);

  // Set while the book opens, read-only afterwards.
  base::URL fileURL_ = base::URL::fileURLWithPath("/");
  std::int64_t bookType_ = CHMBookTypeCHM;
  base::StringEncoding detectedTextEncoding_ = base::kStringEncodingNone;
  std::shared_ptr<CHMTOCItem> rootTOCItem_;
  std::optional<std::vector<std::string>> spine_;
  std::optional<TOCPathItemMap> pathItemMap_;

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
