#pragma once
// Where a book's unpacked MHT pages live: the Library folder "WPJKIT.PRIVATE_DOCUMENTS" plus the
// book's identifier.
#include <optional>
#include <string>

#include "platform/base/url.h"

// None when there is no identifier or it is not one safe path component (an EPUB's identifier comes
// from the book itself and must not name a folder elsewhere).
std::optional<base::URL> CHMMHTBookFolderURL(const std::optional<std::string>& uniqueID);
