/*
 * Provides throwaway folders and a throwaway program home for tests. `TempDir` chooses a root (the
 * scratch area, with an environment override, or /dev/shm with a fallback) and creates a subfolder
 * under it with a random unused name. The subfolder is removed, with everything in it, on
 * destruction. `TempHome` points `TOMELET_HOME` at its own `TempDir` and resets `AppPaths` both
 * when it starts and when it ends. Fixture paths are built from environment variables, with
 * relative defaults.
 */
#include "tests/support/temp_home.h"

#include <cstdlib>
#include <random>

#include "platform/base/app_paths.h"

namespace fs = std::filesystem;

namespace testing_support {

namespace {
fs::path scratchRoot() {
  const char* build = std::getenv("TOMELET_TEST_SCRATCH");
  fs::path root = build ? fs::path(build) : fs::temp_directory_path() / "tomelet-tests";
  fs::create_directories(root);
  return root;
}

fs::path memoryRoot() {
  std::error_code ec;
  const fs::path root = fs::path("/dev/shm") / "tomelet-tests";
  // `create_directories` answers false when the folder already exists, so the `is_directory` check
  // accepts an existing root. Any failure falls back to the scratch area.
  if (fs::is_directory("/dev/shm", ec) && (fs::create_directories(root, ec) || fs::is_directory(root, ec))) return root;
  return scratchRoot();
}
}  // namespace

TempDir::TempDir(Storage storage) {
  std::random_device rd;
  const fs::path root = storage == Storage::Memory ? memoryRoot() : scratchRoot();
  // A name that is already taken makes `create_directory` answer false, so another random name is
  // drawn.
  for (;;) {
    path_ = root / ("t" + std::to_string(rd()) + std::to_string(rd()));
    std::error_code ec;
    if (fs::create_directory(path_, ec)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error code keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

TempHome::TempHome() {
  if (const char* old = std::getenv("TOMELET_HOME")) {
    previous_ = old;
    hadPrevious_ = true;
  }
  ::setenv("TOMELET_HOME", dir_.path().c_str(), 1);
  // The reset comes after `setenv`, so `AppPaths` works out its folders again from the new home.
  base::AppPaths::resetForTesting();
}

TempHome::~TempHome() {
  if (hadPrevious_) ::setenv("TOMELET_HOME", previous_.c_str(), 1);
  else ::unsetenv("TOMELET_HOME");
  base::AppPaths::resetForTesting();
}

fs::path TempHome::documents() const { return base::AppPaths::documents(); }

fs::path sharedFixture(const std::string& name) {
  const char* dir = std::getenv("TOMELET_FIXTURES");
  // The relative default is resolved against the current working directory.
  return fs::path(dir ? dir : "../shared/fixtures") / name;
}

fs::path sourceFixture(const std::string& relative) {
  const char* dir = std::getenv("TOMELET_SOURCE_DIR");
  return fs::path(dir ? dir : ".") / "tests" / "fixtures" / relative;
}

}  // namespace testing_support
