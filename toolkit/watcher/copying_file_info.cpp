/*
 * Watches one item's attribute, modify and close-write events and decides when its copy has
 * settled. Each event calls poll, which records the size and restarts a single 0.5 s check, and
 * then has the watcher compare the folder. check either polls again or reports the item to the
 * watcher, whose copyDidSettle cancels and drops this monitor.
 */
#include "toolkit/watcher/copying_file_info.h"

#include <filesystem>

#include "toolkit/watcher/directory_contents_watcher.h"

namespace {

// An item whose size cannot be read (gone, or a folder) counts as empty.
std::uint64_t itemSize(const base::URL& url) {
  std::error_code error;
  auto size = std::filesystem::file_size(url.path(), error);
  return error ? 0 : size;
}

}  // namespace

_WPJCopyingFileInfo::_WPJCopyingFileInfo(std::weak_ptr<WPJDirectoryContentsWatcher> watcher, base::URL fileURL,
                                         bool isReplacement)
    : watcher_(std::move(watcher)), fileURL_(std::move(fileURL)), isReplacement_(isReplacement) {}

std::shared_ptr<_WPJCopyingFileInfo> _WPJCopyingFileInfo::create(
    const std::shared_ptr<WPJDirectoryContentsWatcher>& watcher, const base::URL& fileURL, bool isReplacement) {
  using Source = dispatch::FileSystemSource;
  auto info = std::make_shared<_WPJCopyingFileInfo>(watcher, fileURL, isReplacement);
  info->source_ = Source::create(fileURL.path(), Source::Attrib | Source::Modify | Source::CloseWrite,
                                 dispatch::Queue::main());
  // An item that cannot be opened for watching gets no monitor and is never reported.
  if (!info->source_) return nullptr;
  info->source_->setEventHandler([weak = std::weak_ptr(info)](std::uint32_t) {
    auto self = weak.lock();
    if (!self) return;
    self->poll();
    // Compare the folder too rather than just taking its listing: an addition or removal that
    // happened since the last folder event must not be lost.
    if (auto watcher = self->watcher_.lock()) watcher->directoryDidChange();
  });
  info->source_->resume();
  return info;
}

_WPJCopyingFileInfo::~_WPJCopyingFileInfo() { cancel(); }

void _WPJCopyingFileInfo::poll() {
  // Cancelling the earlier check keeps only one wait pending, so settling needs 0.5 s without
  // events.
  pendingCheck_.cancel();
  lastFileSize_ = itemSize(fileURL_);
  pendingCheck_ = dispatch::Queue::main().after(kCheckDelay, [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->check();
  });
}

void _WPJCopyingFileInfo::check() {
  std::uint64_t size = itemSize(fileURL_);
  bool settled;
  if (size == 0) {
    // The counter is never reset, so it counts every empty reading of this item, not only
    // consecutive ones; equality settles the item at exactly the tenth.
    settled = ++possibleZeroSizeFileCheckCounter_ == kEmptyReadingsUntilSettled;
  } else {
    // Example: a poll records 100 bytes, the check reads 150 and polls again, and a following
    // check that still reads 150 settles the item.
    settled = size == lastFileSize_;
  }
  if (!settled) {
    poll();
    return;
  }
  if (auto watcher = watcher_.lock()) watcher->copyDidSettle(fileURL_, isReplacement_);
}

void _WPJCopyingFileInfo::cancel() {
  pendingCheck_.cancel();
  if (source_) {
    source_->cancel();
    source_.reset();
  }
}
