#pragma once
// Failures of the archive readers and writers, reported as base::Error values of one domain.
#include <string>

#include "platform/base/error.h"

namespace archive {

inline constexpr const char* kArchiveErrorDomain = "TomeletArchiveErrorDomain";

enum class ArchiveErrorCode : std::int64_t {
  Unreadable = 1,  // not an archive of the expected kind, or it cannot be opened or read
  UnsafeEntry,     // a name or an item kind that could place something outside the destination
  Corrupt,         // damaged or inconsistent data: truncated, a failed checksum, lying sizes
  TooLarge,        // past the free space or past a limit of the format
  Unsupported,     // a compression method or encryption this reader does not handle
  WriteFailed,     // the destination could not be written
};

// An error of the domain with `reason` as its description.
base::Error archiveError(ArchiveErrorCode code, const std::string& reason);
// Stores the error when the caller asked for one; answers false for a one-line `return fail(...)`.
bool fail(base::Error* error, ArchiveErrorCode code, const std::string& reason);

}  // namespace archive
