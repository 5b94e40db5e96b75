#pragma once
// A library with books, store records, a font and hidden files, and ways to compare libraries.
#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "filelib/wpjfm_file.h"
#include "platform/base/app_paths.h"
#include "platform/store/fetch_request.h"
#include "tests/filelib/filelib_test_support.h"
#include "tests/platform/archive/archive_fixtures.h"

namespace backup_testing {

namespace fs = std::filesystem;

inline constexpr const char* kZipName = "Tomelet_Backup.zip";
inline constexpr const char* kOlderName = "Tomelet.backup";

// A book file in Documents with its record (not saved).
inline void addBook(LibraryHome& lib, const std::string& name, const std::string& contents) {
  archive_fixtures::writeFile(lib.home.documents() / name, contents);
  WPJFMDataCenter::sharedCenter()->addFileWithURL(base::URL::fileURLWithPath((lib.home.documents() / name).string()),
                                                  "WPJFMFile", {{"title", name}, {"uid", "uid-" + name}}, nullptr);
}

// The file names of the store's document records, sorted.
inline std::vector<std::string> recordNames() {
  std::vector<std::string> names;
  auto context = WPJFMDataCenter::sharedCenter()->mainManagedObjectContext();
  for (const auto& object : context->executeFetchRequest(store::FetchRequest::fetchRequestWithEntityName("WPJFMFile")))
    names.push_back(std::dynamic_pointer_cast<WPJFMFile>(object)->filename().value_or(""));
  std::sort(names.begin(), names.end());
  return names;
}

// Every file and folder below `folder` with a digest of each file's bytes, except the top-level
// names left out.
inline std::string listing(const fs::path& folder, const std::set<std::string>& leftOut = {}) {
  std::vector<std::string> lines;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path relative = it->path().lexically_relative(folder);
    if (it.depth() == 0 && leftOut.count(relative.string())) {
      it.disable_recursion_pending();
      continue;
    }
    lines.push_back(relative.string() + (it->is_regular_file() ? " " + std::to_string(std::hash<std::string>{}(
                                                                            archive_fixtures::readFile(it->path())))
                                                                  : "/"));
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// Staging folders and journals beside Documents, which a finished backup or restore never leaves
// (the replaced library goes in the background: its removal is waited for).
inline std::vector<std::string> leftoverStaging() {
  std::vector<std::string> names;
  for (int attempt = 0; attempt < 300; ++attempt) {
    names.clear();
    for (const auto& entry : fs::directory_iterator(base::AppPaths::temporary())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("Backup-", 0) == 0 || name.rfind("Restore", 0) == 0) names.push_back(name);
    }
    if (names.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return names;
}

}  // namespace backup_testing
