#pragma once
// gzip decompression (RFC 1952) from file to file, in pieces.
#include <cstdint>
#include <filesystem>

#include "platform/base/error.h"

namespace archive {

// Decompresses the gzip file at `source` (one member or several in a row) into a new file at
// `destination`. Fails when the source is not gzip, is truncated or fails its checksum, or when the
// output would grow past `maximumSize`; a partial output file is left for the caller to remove.
bool gunzipFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                std::uint64_t maximumSize, base::Error* error = nullptr);

}  // namespace archive
