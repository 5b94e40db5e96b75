/*
 * Reads a CHM book through chmlib once the pre-check has accepted its file. open runs the
 * pre-check, opens the chmlib handle, records the two space lengths the pre-check measured, and
 * reads "/#SYSTEM" for its locale, which sets the detected text encoding. Reads of whole objects
 * go through resolveObject, which refuses any object that does not fit in its space before
 * anything is allocated. The identifier, title, contents path and home page come from the system
 * objects, with a scan of the directory as fallback; the identifier and contents path are worked
 * out once and kept.
 */
#include "engine/chm_container.h"

#include <chm_lib.h>

#include <cstring>

#include "engine/book_budgets.h"
#include "engine/book_paths.h"
#include "engine/chm_precheck.h"
#include "engine/chm_system_records.h"
#include "engine/chm_toc_builder.h"
#include "engine/lcid_code_pages.h"
#include "engine/mht_folders.h"
#include "engine/page_encoding.h"
#include "platform/base/path.h"
#include "platform/base/strings.h"
#include "toolkit/foundation/string_extensions.h"

namespace {

bool isHomePageCandidate(std::string_view path) {
  std::string extension = base::lowercased(base::path::pathExtension(path));
  // A prefix test, so "htm", "html", "mht" and "mhtml" all qualify.
  return base::hasPrefix(extension, "htm") || base::hasPrefix(extension, "mht");
}

bool isContentsFileCandidate(std::string_view path) { return wpj_hasCaseInsensitiveSuffix(path, ".hhc"); }

bool isResolvableName(const std::string& name) {
  // Names chmlib is not given: empty ones, ones too long for its fixed path buffer, and ones with
  // an embedded zero, which c_str() would cut short so that a different object resolved.
  return !name.empty() && name.size() < CHM_MAX_PATHLEN && name.find('\0') == std::string::npos;
}

}  // namespace

std::unique_ptr<CHMContainer> CHMContainer::open(const std::string& filePath) {
  auto precheck = CHMPrecheckFile(filePath);
  if (!precheck) return nullptr;
  std::unique_ptr<CHMContainer> container(new CHMContainer);
  container->filePath_ = filePath;
  // A file the pre-check refused never reaches chm_open.
  container->chm_.reset(chm_open(filePath.c_str()));
  if (!container->chm_) return nullptr;
  // Index 0 is the uncompressed file and index 1 the compressed content once expanded;
  // resolveObject checks every object against these.
  container->spaceLengths_ = {precheck->fileLength, precheck->compressedSpaceLength};
  chm_set_param(container->chm_.get(), CHM_PARAM_MAX_BLOCKS_CACHED, kCHMBlocksCached);
  auto system = container->readObjectNamed("/#SYSTEM");
  // A file without a readable "/#SYSTEM" is not treated as a book.
  if (!system) return nullptr;
  // With no locale record the detected encoding stays none, and page and contents encodings fall
  // back to guessing.
  if (auto lcid = chm_systemLCID(*system)) container->detectedTextEncoding_ = CHMEncodingForLCID(*lcid);
  return container;
}

// MARK: - Objects

bool CHMContainer::resolveObject(const std::string& name, chmUnitInfo& info) {
  if (!isResolvableName(name) || chm_resolve_object(chm_.get(), name.c_str(), &info) != CHM_RESOLVE_SUCCESS)
    return false;
  // An object must fit in its space (the file, or the compressed content once expanded) before
  // anything is allocated or decompressed for it.
  std::uint64_t space = info.space == 0 || info.space == 1 ? spaceLengths_[static_cast<size_t>(info.space)] : 0;
  // Subtracting instead of adding cannot overflow: start 90 and length 20 in a space of 100 fail,
  // since 20 is more than 100 - 90 = 10.
  return info.length > 0 && info.start <= space && info.length <= space - info.start;
}

bool CHMContainer::hasObjectNamed(const std::string& name) {
  chmUnitInfo info;
  // Skips the fit check, so a name may exist here while readObjectNamed still gives none for it.
  return isResolvableName(name) && chm_resolve_object(chm_.get(), name.c_str(), &info) == CHM_RESOLVE_SUCCESS;
}

std::optional<base::Data> CHMContainer::readObjectNamed(const std::string& name) {
  chmUnitInfo info;
  if (!resolveObject(name, info) || info.length > kCHMMaxObjectLength) return std::nullopt;
  base::Data bytes(static_cast<size_t>(info.length));
  LONGINT64 read = chm_retrieve_object(chm_.get(), &info, bytes.data(), 0, static_cast<LONGINT64>(info.length));
  // A short or failed read gives none, never a partly filled buffer.
  if (read != static_cast<LONGINT64>(info.length)) return std::nullopt;
  return bytes;
}

std::optional<std::string> CHMContainer::firstObjectNamed(const std::function<bool(std::string_view name)>& matches) {
  // Passed to chmlib as the void* context, since the enumerator callback is a plain function that
  // cannot capture.
  struct Search {
    const std::function<bool(std::string_view)>& matches;
    std::optional<std::string> found;
  } search{matches, std::nullopt};
  chm_enumerate_dir(
      chm_.get(), "/", CHM_ENUMERATE_NORMAL,
      [](chmFile*, chmUnitInfo* info, void* context) -> int {
        auto* s = static_cast<Search*>(context);
        // strnlen bounded by the buffer keeps a path with no terminator from running past the
        // array.
        std::string_view path(info->path, strnlen(info->path, sizeof info->path));
        if (!s->matches(path)) return CHM_ENUMERATOR_CONTINUE;
        s->found = std::string(path);
        // Returning CHM_ENUMERATOR_SUCCESS ends the enumeration, so the first match in directory
        // order wins.
        return CHM_ENUMERATOR_SUCCESS;
      },
      &search);
  return search.found;
}

std::optional<CHMObjectSlices> CHMContainer::slicesOfObjectNamed(const std::string& name) {
  chmUnitInfo info;
  if (!resolveObject(name, info)) return std::nullopt;
  // The lambda copies info and captures this, so the container must outlive the slices. The length
  // is not checked against kCHMMaxObjectLength here, unlike readObjectNamed, and a failed read
  // reports 0 bytes.
  return CHMObjectSlices{info.length, [this, info](std::uint64_t offset, unsigned char* buffer,
                                                   std::uint64_t length) mutable -> std::uint64_t {
                           LONGINT64 read = chm_retrieve_object(chm_.get(), &info, buffer, static_cast<LONGUINT64>(offset),
                                                                static_cast<LONGINT64>(length));
                           return read < 0 ? 0 : static_cast<std::uint64_t>(read);
                         }};
}

std::string CHMContainer::keyForName(std::string_view name) const {
  // chmlib compares names with strcasecmp: ASCII letters only.
  std::string key(name);
  // Only A to Z are folded; bytes of other characters pass through unchanged.
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

// MARK: - Identity and system strings

std::optional<std::string> CHMContainer::uniqueID() {
  if (!uniqueID_) {
    auto system = readObjectNamed("/#SYSTEM");
    if (!system) return std::nullopt;
    // The identifier is the MD5 of the raw "/#SYSTEM" bytes. A failed read is not kept, so the
    // next call tries again.
    uniqueID_ = wpj_MD5String(std::string_view(reinterpret_cast<const char*>(system->data()), system->size()));
  }
  return uniqueID_;
}

std::optional<std::string> CHMContainer::title(base::StringEncoding encoding) {
  auto text = stringWithOffset(kCHMWindowTitle, kCHMSystemTitle, encoding);
  // A book with no title string is named after its file: "/books/Guide.chm" gives "Guide".
  if (!text) return base::path::deletingPathExtension(base::path::lastPathComponent(filePath_));
  // stringWithOffset always gives a leading "/", so this strips exactly that character.
  text->erase(0, 1);  // the "/" every system string is given
  return text;
}

std::optional<std::string> CHMContainer::stringWithOffset(std::uint64_t windowOffset, std::uint16_t systemCode,
                                                          base::StringEncoding encoding) {
  std::optional<std::string> text;
  auto windows = readObjectNamed("/#WINDOWS");
  auto strings = readObjectNamed("/#STRINGS");
  // Both window objects must be readable before the window string is tried; otherwise the
  // "/#SYSTEM" record is used.
  if (windows && strings) text = chm_windowString(*windows, *strings, windowOffset, encoding);
  if (!text)
    if (auto system = readObjectNamed("/#SYSTEM")) text = chm_systemString(*system, systemCode, encoding);
  if (!text) return std::nullopt;
  if (!base::hasPrefix(*text, "/")) text->insert(0, "/");
  return text;
}

// MARK: - Contents, home page

std::optional<std::string> CHMContainer::tableOfContentsPath() {
  if (!tableOfContentsPath_) {
    // Read while the book opens, before any encoding of the reader's applies.
    auto path = stringWithOffset(kCHMWindowContentsFile, kCHMSystemContentsFile, detectedTextEncoding_);
    // A named file that refers into another file ("::") or does not end in "hhc" is replaced by
    // the first ".hhc" object in the directory.
    if (!path || path->find("::") != std::string::npos || !wpj_hasCaseInsensitiveSuffix(*path, "hhc"))
      if (auto found = firstObjectNamed(isContentsFileCandidate)) path = found;
    if (path) path = CHMPathForObjectName(*path);
    // Kept even when none, through the nested optional, so a book without contents does not search
    // its directory again on every call.
    tableOfContentsPath_ = path;
  }
  return *tableOfContentsPath_;
}

base::StringEncoding CHMContainer::tableOfContentsEncoding(base::StringEncoding user) {
  // The book's detected encoding wins over the reader's choice; only when both are none are the
  // file's meta charset, then the detector, consulted.
  for (base::StringEncoding encoding : {detectedTextEncoding_, user})
    if (encoding != base::kStringEncodingNone) return encoding;
  auto path = tableOfContentsPath();
  if (!path) return base::kUTF8StringEncoding;
  auto bytes = readObjectAtPath(*path);
  // Unreadable, the file's meta charset counts as UTF-8.
  if (!bytes) return base::kUTF8StringEncoding;
  for (base::StringEncoding encoding : {CHMMetaEncodingForData(*bytes), CHMChardetEncodingForData(*bytes)})
    if (encoding != base::kStringEncodingNone) return encoding;
  return base::kUTF8StringEncoding;
}

std::optional<CHMBookContents> CHMContainer::readContents() {
  auto path = tableOfContentsPath();
  auto name = path ? nameOfObjectAtPath(*path) : std::nullopt;
  if (!name) return CHMBookContents{};
  // A contents file beyond its budget is refused before anything reads or parses it.
  chmUnitInfo info;
  // An oversized contents file gives none, and CHMDocument::initWithFileURL then refuses to open
  // the book.
  if (resolveObject(*name, info) && info.length > kCHMMaxContentsFileLength) return std::nullopt;
  auto bytes = readObjectNamed(*name);
  // A missing or unreadable contents file gives empty contents, and the book still opens.
  if (!bytes) return CHMBookContents{};
  std::string charset = base::IANANameOfStringEncoding(tableOfContentsEncoding(base::kStringEncodingNone)).value_or("UTF-8");
  auto toc = CHMParseTOC(std::string(bytes->begin(), bytes->end()), charset,
                         [this](const std::string& objectPath) { return nameOfObjectAtPath(objectPath).has_value(); });
  if (!toc) return std::nullopt;
  auto root = std::make_shared<CHMTOCItem>();
  if (!toc->empty()) root->setChildren(std::move(*toc));
  return CHMBookContents{std::move(root), std::nullopt};
}

std::optional<std::string> CHMContainer::homePath(const std::optional<std::vector<std::string>>& spine,
                                                  base::StringEncoding encoding) {
  auto exists = [this](const std::optional<std::string>& path) { return path && nameOfObjectAtPath(*path); };
  std::optional<std::string> home;
  // The home page is tried in order: the named page, the usual index and default file names, the
  // first spine entry, and then the first HTML or MHT object in the directory.
  if (auto named = stringWithOffset(kCHMWindowHomePage, kCHMSystemHomePage, encoding)) home = CHMPathForObjectName(*named);
  if (!exists(home)) {
    for (const char* name : {"/index.htm", "/index.html", "/default.htm", "/default.html"}) {
      // A string literal here builds a temporary optional, so each candidate name goes through the
      // same existence check.
      if (exists(name)) {
        home = name;
        break;
      }
    }
  }
  // A named page that is missing still counts here.
  if (!home && spine && !spine->empty()) home = spine->front();
  if (!exists(home))
    if (auto found = firstObjectNamed(isHomePageCandidate)) home = CHMPathForObjectName(*found);
  // A path of just "/" names no page, so none is returned.
  if (home == "/") return std::nullopt;
  return home;
}

// MARK: - Encodings and MHT pages

base::StringEncoding CHMContainer::encodingForPage(base::StringEncoding user, const PageBytes& page) const {
  // In order, and only as far as needed: the detector reads every byte.
  if (user != base::kStringEncodingNone) return user;
  // The callback may give null, in which case neither the detector nor the meta charset is
  // consulted.
  const base::Data* bytes = page();
  if (bytes)
    if (base::StringEncoding guessed = guessedEncoding(*bytes); guessed != base::kStringEncodingNone) return guessed;
  if (detectedTextEncoding_ != base::kStringEncodingNone) return detectedTextEncoding_;
  // Unreadable, the page's meta charset counts as UTF-8.
  base::StringEncoding declared = bytes ? CHMMetaEncodingForData(*bytes) : base::kUTF8StringEncoding;
  return declared != base::kStringEncodingNone ? declared : base::kUTF8StringEncoding;
}

base::StringEncoding CHMContainer::guessedEncoding(const base::Data& bytes) const { return CHMChardetEncodingForData(bytes); }

bool CHMContainer::isMHTPath(std::string_view path) const {
  return base::hasPrefix(base::lowercased(base::path::pathExtension(path)), "mht");
}

bool CHMContainer::isMHTPartPath(std::string_view path) const {
  return path.find(kCHMMHTPartsMarker) != std::string_view::npos;
}
