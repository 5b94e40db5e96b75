/*
 * Builds errors of the archive domain with the reason as their description; fail fills one only
 * when given a place for it and always answers false.
 */
#include "platform/archive/archive_error.h"

namespace archive {

base::Error archiveError(ArchiveErrorCode code, const std::string& reason) {
  base::Error error;
  error.domain = kArchiveErrorDomain;
  error.code = static_cast<std::int64_t>(code);
  error.userInfo[base::kLocalizedDescriptionKey] = reason;
  return error;
}

bool fail(base::Error* error, ArchiveErrorCode code, const std::string& reason) {
  if (error) *error = archiveError(code, reason);
  return false;
}

}  // namespace archive
