#include <cstdio>

#include "platform/base/app_paths.h"

// Until the application shell exists, the program tells who it is and where it keeps its files.
int main() {
  std::printf("Tomelet %s\n", TOMELET_VERSION);
  std::printf("Documents: %s\n", base::AppPaths::documents().c_str());
  std::printf("Library: %s\n", base::AppPaths::library().c_str());
  std::printf("Caches: %s\n", base::AppPaths::caches().c_str());
  std::printf("Temporary: %s\n", base::AppPaths::temporary().c_str());
  std::printf("Preferences: %s\n", base::AppPaths::preferencesFile().c_str());
  return 0;
}
