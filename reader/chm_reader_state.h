#pragma once
// What the Reader keeps with each open CHMDocument: the book's record and the contents panel's place.
// It lives in a side table keyed by the document and goes with the document. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/base/index_path.h"
#include "platform/base/url.h"

class CHMDocument;
class CHMFile;
class CHMManagedPagePosition;

namespace CHMReaderState {

std::shared_ptr<CHMFile> file(const CHMDocument& document);
// Links the record and applies its chosen text encoding (-1: none, the detected one stays).
void setFile(CHMDocument& document, const std::shared_ptr<CHMFile>& file);
// The record fetched again from the data center's current main context: by object ID while the store
// is the one the record came from; after the store was replaced, by file name when that record has
// the linked record's uid. None when the record is gone.
std::shared_ptr<CHMFile> existingFile(const CHMDocument& document);

// A chosen text encoding (-1: none) for the book and its record: the document reads in it, the
// record keeps it and takes the title read again in it (the record's old title stays when the book
// has none). The record is not saved here: the main context's next save stores it.
void applyUserTextEncoding(CHMDocument& document, std::int64_t encoding);

std::optional<base::IndexPath> firstVisbleTOCIndexPath(const CHMDocument& document);
void setFirstVisbleTOCIndexPath(const CHMDocument& document, std::optional<base::IndexPath> indexPath);

// The page of a stored position under the app's scheme: its page path, else the spine entry at its
// page index; none when neither names a page.
std::optional<base::URL> pageURLForPagePosition(CHMDocument& document, const CHMManagedPagePosition& position);

}  // namespace CHMReaderState
