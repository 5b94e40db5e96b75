#pragma once
// Where a book's unpacked MHT pages live: the document's MHT root plus the book's identifier.
#include <optional>

#include "engine/chm_document.h"
#include "platform/base/url.h"

// None when the book has no identifier or it is not one safe path component (an EPUB's identifier
// comes from the book itself and must not name a folder elsewhere).
std::optional<base::URL> CHMMHTBookFolderURL(CHMDocument& document);
