/*
 * Works out the program's folders once per process from the environment and creates them. Every
 * accessor copies the cached set under gMutex, and resetForTesting clears the cache so the next
 * call resolves again.
 */
#include "platform/base/app_paths.h"

#include <cstdlib>
#include <optional>

#include "platform/base/mutex.h"

namespace base {

namespace fs = std::filesystem;

namespace {

struct Folders {
  fs::path documents, library, caches, temporary, preferences;
};

Mutex gMutex;
std::optional<Folders> gFolders GUARDED_BY(gMutex);

fs::path xdg(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  // The variable is used only when it holds an absolute path; a relative or empty value falls
  // back. Without HOME, the fallback sits under "/".
  if (value && *value == '/') return value;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/") / fallbackUnderHome;
}

Folders resolve() {
  Folders f;
  if (const char* home = std::getenv("TOMELET_HOME"); home && *home) {
    fs::path root = home;
    f = {root / "Documents", root / "Library", root / "Caches", root / "tmp", root / "preferences.json"};
  } else {
    fs::path data = xdg("XDG_DATA_HOME", ".local/share") / "tomelet";
    f = {data / "Documents", data / "Library", xdg("XDG_CACHE_HOME", ".cache") / "tomelet", data / "tmp",
         xdg("XDG_CONFIG_HOME", ".config") / "tomelet" / "preferences.json"};
  }
  // Creation errors are ignored, so the paths are returned even when the folders could not be
  // made. For the preferences file, only its folder is created.
  std::error_code ec;
  for (const auto& dir : {f.documents, f.library, f.caches, f.temporary, f.preferences.parent_path()})
    fs::create_directories(dir, ec);
  return f;
}

Folders folders() {
  MutexLock lock(gMutex);
  // Only the first caller resolves, and it does so while holding the lock, so concurrent first
  // calls create the folders once.
  if (!gFolders) gFolders = resolve();
  return *gFolders;
}

}  // namespace

fs::path AppPaths::documents() { return folders().documents; }
fs::path AppPaths::library() { return folders().library; }
fs::path AppPaths::caches() { return folders().caches; }
fs::path AppPaths::temporary() { return folders().temporary; }
fs::path AppPaths::preferencesFile() { return folders().preferences; }
// The Inbox path is derived on each call and is not created here.
fs::path AppPaths::incoming() { return folders().temporary / "Inbox"; }

void AppPaths::resetForTesting() {
  MutexLock lock(gMutex);
  gFolders.reset();
}

}  // namespace base
