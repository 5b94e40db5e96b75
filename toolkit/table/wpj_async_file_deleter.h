#pragma once
// Deletes files and folders without keeping the caller waiting: the item is first moved out of the
// way, at once, to a new name in the staging folder beside Documents (the same file system, so the
// move is a rename), and removed from there later on a private queue, inside a background task that
// holds the program open until the removal is done.
#include <filesystem>

#include "platform/base/url.h"
#include "platform/dispatch/queue.h"

class WPJAsyncFileDeleter {
 public:
  static WPJAsyncFileDeleter& sharedDeleter();

  // Main thread. The caller's path is free when the call returns. False when the item could not be
  // moved away (it does not exist, or lies on another file system): then nothing is removed.
  bool deleteFileAtURL(const base::URL& url);
  bool deleteFileAtPath(const std::filesystem::path& path);

 private:
  WPJAsyncFileDeleter();
  dispatch::Queue renamingQueue_, deletionQueue_;
};
