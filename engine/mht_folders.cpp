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

std::optional<CHMMHTFolders> CHMMHTFolders::forPage(const fs::path& root, const fs::path& caches,
                                                    std::string_view identifier, std::string_view objectPath) {
  if (!wpj_isSafePathComponent(identifier)) return std::nullopt;
  auto decoded = base::percentDecode(wpj_pathByTrimmingFragment(objectPath));
  if (!decoded) return std::nullopt;
  CHMMHTFolders f;
  f.digest = wpj_MD5String(*decoded);
  f.bookFolder = root / std::string(identifier);
  f.pageFolder = f.bookFolder / f.digest;
  f.pageFile = f.pageFolder / f.digest;
  f.partsFolderName = f.digest + "|" + kCHMMHTPartsMarker;
  f.stagingFolder = f.bookFolder / (f.digest + "__");
  f.rawCopy = caches / (std::string(identifier) + "-" + f.digest);
  return f;
}

std::optional<fs::path> CHMMHTPartFile(const fs::path& root, std::string_view identifier, std::string_view requestPath) {
  if (!wpj_isSafePathComponent(identifier)) return std::nullopt;
  auto decoded = base::percentDecode(requestPath);
  if (!decoded) return std::nullopt;
  std::string file = base::path::lastPathComponent(*decoded);
  std::string folder = base::path::lastPathComponent(base::path::deletingLastPathComponent(*decoded));
  auto bar = folder.find('|');
  if (bar == std::string::npos || folder.find('|', bar + 1) != std::string::npos) return std::nullopt;
  std::string digest = folder.substr(0, bar);
  if (!isDigest(digest) || !wpj_isSafePathComponent(folder) || !wpj_isSafePathComponent(file)) return std::nullopt;
  return root / std::string(identifier) / digest / folder / file;
}
