#pragma once
// Follows one new item of a watched folder until its size stops changing: a check 0.5 s after each
// poll compares the size with the one recorded at the poll. An item that keeps reading empty counts
// as settled at its tenth empty reading.
#include <cstdint>
#include <memory>

#include "platform/base/object.h"
#include "platform/base/url.h"
#include "platform/dispatch/file_system_source.h"

class WPJDirectoryContentsWatcher;

class _WPJCopyingFileInfo : public base::Object, public std::enable_shared_from_this<_WPJCopyingFileInfo> {
 public:
  static constexpr double kCheckDelay = 0.5;
  static constexpr std::int64_t kEmptyReadingsUntilSettled = 10;

  // None when the item cannot be watched.
  static std::shared_ptr<_WPJCopyingFileInfo> create(const std::shared_ptr<WPJDirectoryContentsWatcher>& watcher,
                                                     const base::URL& fileURL, bool isReplacement);
  ~_WPJCopyingFileInfo() override;

  // Records the current size and (re)starts the wait before the next check.
  void poll();
  // Stops watching and polling.
  void cancel();

  const base::URL& fileURL() const { return fileURL_; }
  bool isReplacement() const { return isReplacement_; }
  std::uint64_t lastFileSize() const { return lastFileSize_; }
  std::int64_t possibleZeroSizeFileCheckCounter() const { return possibleZeroSizeFileCheckCounter_; }

  _WPJCopyingFileInfo(std::weak_ptr<WPJDirectoryContentsWatcher> watcher, base::URL fileURL, bool isReplacement);

 private:
  void check();

  std::weak_ptr<WPJDirectoryContentsWatcher> watcher_;
  const base::URL fileURL_;
  const bool isReplacement_;
  std::shared_ptr<dispatch::FileSystemSource> source_;
  dispatch::Cancellable pendingCheck_;
  std::uint64_t lastFileSize_ = 0;
  std::int64_t possibleZeroSizeFileCheckCounter_ = 0;
};
