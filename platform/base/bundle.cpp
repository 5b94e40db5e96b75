/*
 * Finds the resource folder once and looks files up in it by name, type and subfolder. A lookup
 * reports only regular files, so a missing or wrong folder just yields nothing.
 */
#include "platform/base/bundle.h"

#include <algorithm>
#include <cstdlib>

namespace base {

namespace fs = std::filesystem;

namespace {

fs::path locateResources() {
  // The variable is used as given, without checking that it exists.
  if (const char* env = std::getenv("TOMELET_RESOURCES"); env && *env) return env;
  std::error_code ec;
  // On Linux this gives the executable's folder. If the link cannot be read, the path is empty and
  // the candidates become relative to the working folder.
  fs::path exeDir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  for (const fs::path& candidate :
       {exeDir / "bundle", exeDir / ".." / "bundle", exeDir / ".." / ".." / "bundle", exeDir / ".." / "share" / "tomelet"}) {
    if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec);
  }
  // When no candidate exists, this path is returned anyway, and lookups in it find nothing.
  return exeDir / "bundle";
}

}  // namespace

const Bundle& Bundle::mainBundle() {
  // The function-local static is initialised once, thread-safely, on first use.
  static const Bundle bundle(locateResources());
  return bundle;
}

std::optional<fs::path> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                std::string_view subdirectory) const {
  std::string file(name);
  if (!type.empty()) file.append(".").append(type);
  fs::path path = resourcePath_ / subdirectory / file;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  return path;
}

std::vector<fs::path> Bundle::pathsForResourcesOfType(std::string_view type, std::string_view subdirectory) const {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(resourcePath_ / subdirectory, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    std::string extension = p.extension().string();
    // The extension keeps its dot, so the comparison drops it and is case-sensitive. A type of
    // "tar.gz" never matches, because the extension is ".gz".
    if (!extension.empty() && extension.substr(1) == type && it->is_regular_file(ec)) out.push_back(p);
  }
  // Directory order is unspecified, so the list is sorted to give callers a stable order.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace base
