#include "engine/mht_folders.h"

#include <cctype>

#include "platform/base/path.h"
#include "platform/base/url.h"
#include "toolkit/foundation/safe_path.h"
#include "toolkit/foundation/string_extensions.h"

namespace fs = std::filesystem;

namespace {

bool isDigest(std::string_view s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::optional<fs::path> CHMMHTBookFolder(const fs::path& root, std::string_view identifier) {
  if (!wpj_isSafePathComponent(identifier)) return std::nullopt;
  return root / std::string(identifier);
}

std::optional<CHMMHTFolders> CHMMHTFolders::forPage(const fs::path& root, const fs::path& caches,
                                                    std::string_view identifier, std::string_view objectPath) {
  auto bookFolder = CHMMHTBookFolder(root, identifier);
  if (!bookFolder) return std::nullopt;
  // Named like the object look-ups: by the decoded path, or the path as written when it holds a
  // "%" that decodes to nothing.
  std::string page = wpj_pathByTrimmingFragment(objectPath);
  CHMMHTFolders f;
  f.digest = wpj_MD5String(base::percentDecode(page).value_or(page));
  f.bookFolder = *bookFolder;
  f.pageFolder = f.bookFolder / f.digest;
  f.pageFile = f.pageFolder / f.digest;
  f.partsFolderName = f.digest + "|" + kCHMMHTPartsMarker;
  f.stagingFolder = f.bookFolder / (f.digest + "__");
  f.rawCopy = caches / (std::string(identifier) + "-" + f.digest);
  return f;
}

std::optional<fs::path> CHMMHTPartFile(const fs::path& root, std::string_view identifier, std::string_view requestPath) {
  auto bookFolder = CHMMHTBookFolder(root, identifier);
  if (!bookFolder) return std::nullopt;
  // Only the last two components name the part; the page's folders in the book before them may
  // hold anything, a bare "%" included.
  auto file = base::percentDecode(base::path::lastPathComponent(requestPath));
  auto folder = base::percentDecode(base::path::lastPathComponent(base::path::deletingLastPathComponent(requestPath)));
  if (!file || !folder) return std::nullopt;
  auto bar = folder->find('|');
  if (bar == std::string::npos || folder->find('|', bar + 1) != std::string::npos) return std::nullopt;
  std::string digest = folder->substr(0, bar);
  if (!isDigest(digest) || !wpj_isSafePathComponent(*folder) || !wpj_isSafePathComponent(*file)) return std::nullopt;
  return *bookFolder / digest / *folder / *file;
}
