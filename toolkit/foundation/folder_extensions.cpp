#include "toolkit/foundation/folder_extensions.h"

#include "platform/base/app_paths.h"
#include "platform/base/file_helpers.h"

namespace {
// The folders themselves are resolved once per process by AppPaths.
base::URL directoryURL(const std::filesystem::path& p) {
  std::string s = p.string();
  if (s.empty() || s.back() != '/') s += '/';
  return base::URL::fileURLWithPath(s);
}
}  // namespace

base::URL wpj_appDocumentURL() { return directoryURL(base::AppPaths::documents()); }
base::URL wpj_appLibraryURL() { return directoryURL(base::AppPaths::library()); }
base::URL wpj_appCachesURL() { return directoryURL(base::AppPaths::caches()); }
base::URL wpj_appTempURL() { return directoryURL(base::AppPaths::temporary()); }

bool addSkipBackupAttributeToItemAtURL(const base::URL& fileURL) {
  // Unprivileged attributes live in the "user." namespace on Linux.
  return base::files::setExtendedAttribute(fileURL.path(), "user.com.apple.MobileBackup", {1});
}
