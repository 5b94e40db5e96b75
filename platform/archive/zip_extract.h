#pragma once
// Extracts a zip archive into a folder, treating the archive as hostile input.
#include <filesystem>

#include "platform/base/error.h"

namespace archive {

// Extracts every entry of `archive` into `destination`, an existing folder that should be empty.
// Before anything is written, every entry is vetted (a safe relative name, a file or a folder, never
// a link; stored or deflated, not encrypted; no name twice) and the declared sizes are checked against
// the free space: an archive that fails writes nothing. While extracting, an entry that inflates past
// its declared size is stopped, and a checksum failure or truncated data is a failure; what was
// written by then stays for the caller to remove. Stored dates are applied; modes keep only the
// permission bits, with the owner's read and write.
bool extractZipArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                       base::Error* error = nullptr);

}  // namespace archive
