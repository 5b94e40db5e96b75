/*
 * Keeps each open document's reader state in a side table keyed by the document's address: its
 * linked CHMFile record and the contents panel's first visible index path. Every lookup goes
 * through find, which checks the main thread and drops entries of expired documents before it
 * searches. Only the setters may create an entry. setFile and applyUserTextEncoding push an
 * encoding to the document, where -1 means none. existingFile fetches the linked record again from
 * the data center's main context.
 */
#include "reader/chm_reader_state.h"

#include <map>

#include "engine/chm_document.h"
#include "filelib/wpjfm_data_center.h"
#include "platform/dispatch/run_loop.h"
#include "reader/chm_records.h"

namespace {

struct State {
  std::shared_ptr<CHMFile> file;
  std::optional<base::IndexPath> firstVisbleTOCIndexPath;
};

struct Entry {
  // Held weakly, so the table never keeps a document alive; an expired pointer marks the entry for
  // removal.
  std::weak_ptr<const CHMDocument> document;
  State state;
};

// Main thread only, as the records it holds.
std::map<const CHMDocument*, Entry> table;

// The entry of a live document; entries of documents that have gone are dropped on the way, so a
// new document at a reused address never sees an old one's state.
State* find(const CHMDocument& document, bool create) {
  dispatch::checkMainThread("a document's reader state");
  std::erase_if(table, [](const auto& item) { return item.second.document.expired(); });
  auto it = table.find(&document);
  if (it != table.end()) return &it->second.state;
  if (!create) return nullptr;
  // weak_from_this gives an empty, already expired pointer for a document that is not owned by a
  // shared_ptr, so such an entry is dropped on the next lookup.
  return &table.emplace(&document, Entry{document.weak_from_this(), {}}).first->second.state;
}

}  // namespace

namespace CHMReaderState {

std::shared_ptr<CHMFile> file(const CHMDocument& document) {
  State* state = find(document, false);
  return state ? state->file : nullptr;
}

namespace {
base::StringEncoding documentEncoding(std::int64_t encoding) {
  // Any value other than -1 is cast straight to the encoding type, so 4 becomes encoding 4.
  return encoding == -1 ? base::kStringEncodingNone : static_cast<base::StringEncoding>(encoding);
}
}  // namespace

void setFile(CHMDocument& document, const std::shared_ptr<CHMFile>& file) {
  find(document, true)->file = file;
  // Linking a null record clears the link but leaves the document's current encoding as it is.
  if (file) document.setUserTextEncoding(documentEncoding(file->userTextEncoding()));
}

void applyUserTextEncoding(CHMDocument& document, std::int64_t encoding) {
  document.setUserTextEncoding(documentEncoding(encoding));
  // The change goes to the record fetched from the main context rather than the linked copy, so
  // the main context's next save includes it.
  std::shared_ptr<CHMFile> record = existingFile(document);
  if (!record) return;
  record->setUserTextEncoding(encoding);
  if (std::optional<std::string> title = document.title()) record->setTitle(title);
}

std::shared_ptr<CHMFile> existingFile(const CHMDocument& document) {
  std::shared_ptr<CHMFile> linked = file(document);
  if (!linked) return nullptr;
  // The record classes are registered before each fetch. The dynamic cast yields null if the
  // fetched object is not a CHMFile.
  CHMRegisterRecordClasses();
  return std::dynamic_pointer_cast<CHMFile>(WPJFMFile::fileInMainContext(linked));
}

std::optional<base::IndexPath> firstVisbleTOCIndexPath(const CHMDocument& document) {
  State* state = find(document, false);
  return state ? state->firstVisbleTOCIndexPath : std::nullopt;
}

void setFirstVisbleTOCIndexPath(const CHMDocument& document, std::optional<base::IndexPath> indexPath) {
  find(document, true)->firstVisbleTOCIndexPath = std::move(indexPath);
}

std::optional<base::URL> pageURLForPagePosition(CHMDocument& document, const CHMManagedPagePosition& position) {
  std::optional<std::string> path = position.pagePath();
  // An empty path counts as no path and falls back to the page index.
  if (!path || path->empty()) {
    const auto& spine = document.spine();
    std::int32_t index = position.pageIndex();
    // The default index of -1 gives none, and so does a past-the-end index: with a three-page
    // spine, index 3 is rejected and index 2 maps to the last entry.
    if (!spine || index < 0 || static_cast<std::size_t>(index) >= spine->size()) return std::nullopt;
    path = (*spine)[index];
  }
  return document.protocolURLForPath(*path);
}

}  // namespace CHMReaderState
