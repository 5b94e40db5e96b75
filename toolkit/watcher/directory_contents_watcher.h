#pragma once
// Watches the top level of one folder and reports, on the main thread, each new item once its copy
// into the folder has settled (and whether it replaces an item of the same URL that went away
// shortly before), and each item whose removal is confirmed.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "platform/base/object.h"
#include "platform/base/url.h"
#include "platform/dispatch/file_system_source.h"

class WPJDirectoryContentsWatcher;

// Both methods are optional.
class WPJDirectoryContentsWatcherDelegate {
 public:
  virtual ~WPJDirectoryContentsWatcherDelegate() = default;
  virtual void directoryWatcherDidFinishCopyItemAtURLIsReplacement(WPJDirectoryContentsWatcher& watcher,
                                                                   const base::URL& url, bool isReplacement) {}
  virtual void directoryWatcherDidRemoveItemAtURL(WPJDirectoryContentsWatcher& watcher, const base::URL& url) {}
};

class _WPJCopyingFileInfo;

class WPJDirectoryContentsWatcher : public base::Object,
                                    public std::enable_shared_from_this<WPJDirectoryContentsWatcher> {
 public:
  using FinishCopyHandler = std::function<void(const base::URL& url, bool isReplacement)>;
  using RemoveItemHandler = std::function<void(const base::URL& url)>;

  // Takes the folder's first listing now; watching begins with start().
  static std::shared_ptr<WPJDirectoryContentsWatcher> initWithDirectoryURL(
      const base::URL& directoryURL, std::weak_ptr<WPJDirectoryContentsWatcherDelegate> delegate = {});
  ~WPJDirectoryContentsWatcher() override;

  // False (and stopped) when the folder cannot be watched. Restarts a running watcher.
  bool start();
  void stop();

  const base::URL& directoryURL() const { return directoryURL_; }
  std::weak_ptr<WPJDirectoryContentsWatcherDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<WPJDirectoryContentsWatcherDelegate> delegate) { delegate_ = std::move(delegate); }
  const FinishCopyHandler& finishCopyHandler() const { return finishCopyHandler_; }
  void setFinishCopyHandler(FinishCopyHandler handler) { finishCopyHandler_ = std::move(handler); }
  const RemoveItemHandler& removeItemHandler() const { return removeItemHandler_; }
  void setRemoveItemHandler(RemoveItemHandler handler) { removeItemHandler_ = std::move(handler); }

  explicit WPJDirectoryContentsWatcher(base::URL directoryURL);

 private:
  friend class _WPJCopyingFileInfo;

  std::set<base::URL> currentListing() const;
  void directoryDidChange();
  void monitorCopyOfItem(const base::URL& url, bool isReplacement);
  void scheduleRemovalConfirmation(const base::URL& url);
  void copyDidSettle(const base::URL& url, bool isReplacement);
  void confirmRemoval(const base::URL& url);
  void cancelMonitorsAndRemovals();

  const base::URL directoryURL_;
  std::weak_ptr<WPJDirectoryContentsWatcherDelegate> delegate_;
  FinishCopyHandler finishCopyHandler_;
  RemoveItemHandler removeItemHandler_;

  std::shared_ptr<dispatch::FileSystemSource> directorySource_;
  std::set<base::URL> lastListing_;
  std::map<base::URL, std::shared_ptr<_WPJCopyingFileInfo>> copyMonitors_;
  std::map<base::URL, dispatch::Cancellable> scheduledRemovals_;
};
