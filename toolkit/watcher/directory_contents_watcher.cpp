#include "toolkit/watcher/directory_contents_watcher.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "toolkit/watcher/copying_file_info.h"

namespace {

constexpr double kRemovalConfirmationDelay = 1.0;

}  // namespace

WPJDirectoryContentsWatcher::WPJDirectoryContentsWatcher(base::URL directoryURL)
    : directoryURL_(std::move(directoryURL)) {}

std::shared_ptr<WPJDirectoryContentsWatcher> WPJDirectoryContentsWatcher::initWithDirectoryURL(
    const base::URL& directoryURL, std::weak_ptr<WPJDirectoryContentsWatcherDelegate> delegate) {
  auto watcher = std::make_shared<WPJDirectoryContentsWatcher>(directoryURL);
  watcher->delegate_ = std::move(delegate);
  watcher->lastListing_ = watcher->currentListing();
  return watcher;
}

WPJDirectoryContentsWatcher::~WPJDirectoryContentsWatcher() {
  stop();
  cancelMonitorsAndRemovals();
}

bool WPJDirectoryContentsWatcher::start() {
  stop();
  auto source = dispatch::FileSystemSource::create(directoryURL_.path(), dispatch::FileSystemSource::Write,
                                                   dispatch::Queue::main());
  if (!source) return false;
  source->setEventHandler([weak = weak_from_this()](std::uint32_t) {
    if (auto self = weak.lock()) self->directoryDidChange();
  });
  source->resume();
  directorySource_ = std::move(source);
  return true;
}

void WPJDirectoryContentsWatcher::stop() {
  if (!directorySource_) return;
  directorySource_->cancel();
  directorySource_.reset();
  // The last listing stays, so a later start compares against it.
  cancelMonitorsAndRemovals();
}

void WPJDirectoryContentsWatcher::cancelMonitorsAndRemovals() {
  for (auto& [url, pending] : scheduledRemovals_) pending.cancel();
  scheduledRemovals_.clear();
  for (auto& [url, monitor] : copyMonitors_) monitor->cancel();
  copyMonitors_.clear();
}

std::set<base::URL> WPJDirectoryContentsWatcher::currentListing() const {
  std::set<base::URL> listing;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directoryURL_.path(), error)) {
    std::string name = entry.path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    listing.insert(directoryURL_.URLByAppendingPathComponent(name));
  }
  return listing;
}

void WPJDirectoryContentsWatcher::directoryDidChange() {
  std::set<base::URL> current = currentListing();
  std::vector<base::URL> added, removed;
  std::set_difference(current.begin(), current.end(), lastListing_.begin(), lastListing_.end(),
                      std::back_inserter(added));
  std::set_difference(lastListing_.begin(), lastListing_.end(), current.begin(), current.end(),
                      std::back_inserter(removed));
  lastListing_ = current;

  for (const auto& url : added) {
    auto pending = scheduledRemovals_.find(url);
    bool isReplacement = pending != scheduledRemovals_.end();
    if (isReplacement) {
      pending->second.cancel();
      scheduledRemovals_.erase(pending);
    }
    monitorCopyOfItem(url, isReplacement);
  }
  for (const auto& url : removed) {
    // An item that goes away mid-copy would otherwise read empty until it "settled" as a finished
    // copy of a file that no longer exists.
    if (auto monitor = copyMonitors_.find(url); monitor != copyMonitors_.end()) {
      monitor->second->cancel();
      copyMonitors_.erase(monitor);
    }
    scheduleRemovalConfirmation(url);
  }
  if (added.empty() && removed.empty()) {
    // Events can merge a removal and the return of the same name into one: look for items that
    // wait for their removal to be confirmed but exist again.
    std::vector<base::URL> waiting;
    for (const auto& [url, pending] : scheduledRemovals_) waiting.push_back(url);
    for (const auto& url : waiting) {
      std::error_code error;
      if (!std::filesystem::exists(url.path(), error)) continue;
      scheduledRemovals_[url].cancel();
      scheduledRemovals_.erase(url);
      monitorCopyOfItem(url, true);
    }
  }
}

void WPJDirectoryContentsWatcher::monitorCopyOfItem(const base::URL& url, bool isReplacement) {
  if (copyMonitors_.count(url)) return;
  auto monitor = _WPJCopyingFileInfo::create(shared_from_this(), url, isReplacement);
  if (!monitor) return;  // cannot be watched: never reported
  copyMonitors_.emplace(url, monitor);
  // Checked from now on, not only from its first write: an item moved in, or copied faster than
  // its watch was set up, sends no further event.
  monitor->poll();
}

void WPJDirectoryContentsWatcher::scheduleRemovalConfirmation(const base::URL& url) {
  auto& pending = scheduledRemovals_[url];
  pending.cancel();
  pending = dispatch::Queue::main().after(kRemovalConfirmationDelay, [weak = weak_from_this(), url] {
    if (auto self = weak.lock()) self->confirmRemoval(url);
  });
}

void WPJDirectoryContentsWatcher::copyDidSettle(const base::URL& url, bool isReplacement) {
  auto keepAlive = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->directoryWatcherDidFinishCopyItemAtURLIsReplacement(*this, url, isReplacement);
  if (auto handler = finishCopyHandler_) handler(url, isReplacement);
  if (auto monitor = copyMonitors_.find(url); monitor != copyMonitors_.end()) {
    auto settled = monitor->second;  // kept until this returns: the call may come from its own check
    settled->cancel();
    copyMonitors_.erase(monitor);
  }
}

void WPJDirectoryContentsWatcher::confirmRemoval(const base::URL& url) {
  auto keepAlive = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->directoryWatcherDidRemoveItemAtURL(*this, url);
  if (auto handler = removeItemHandler_) handler(url);
  scheduledRemovals_.erase(url);
}
