#pragma once
// The program's folders. Under $TOMELET_HOME when set (Documents/, Library/, Caches/, tmp/ and
// preferences.json), else the XDG folders. Computed once per process and created on first use.
#include <filesystem>

namespace base {

class AppPaths {
 public:
  static std::filesystem::path documents();
  static std::filesystem::path library();
  static std::filesystem::path caches();
  // Staging beside Documents (never /tmp), so that moves into Documents stay on one file system.
  static std::filesystem::path temporary();
  static std::filesystem::path preferencesFile();
  // Where files handed to the program wait until they are placed in Documents: in the temporary
  // folder, each in a folder of its own.
  static std::filesystem::path incoming();

  // Forgets the cached folders so that the next call reads the environment again.
  static void resetForTesting();
};

}  // namespace base
