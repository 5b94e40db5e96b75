/*
 * Keeps the document records of one entity in step with the Documents folder. Records are added or
 * refreshed through the information provider, removed by file name or deleted in bulk, while a
 * directory watcher reports arrivals and removals and the upload server's notifications add
 * finished uploads with their collection. The program's own changes are entered in two name sets
 * before the watcher reports them, so each such report is dropped once rather than taken for an
 * outside change. A nesting pause counter stops the watcher, and the last resume restarts it, with
 * a fresh listing after a backup or restore.
 */
#include "filelib/wpjfm_documents_reconciler.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "filelib/backup_restore_runner.h"
#include "filelib/wpjfm_collection.h"
#include "filelib/wpjfm_configuration.h"
#include "filelib/wpjfm_data_center.h"
#include "filelib/wpjfm_file.h"
#include "filelib/wpjfm_http_notifications.h"
#include "platform/base/error.h"
#include "platform/base/file_helpers.h"
#include "platform/dispatch/run_loop.h"
#include "toolkit/foundation/folder_extensions.h"
#include "toolkit/model/dealloc_removal_observers.h"

namespace fs = std::filesystem;

namespace {

// symlink_status makes a dangling link count as present; an error leaves the status unknown, so
// the answer is false.
bool exists(const base::URL& url) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(url.path(), ec));
}

// None when the key is absent, its value gives no string, the text does not parse, or the URL is
// not a file URL.
std::optional<base::URL> uploadURL(const base::Dictionary& userInfo) {
  auto it = userInfo.find(kWPJFMHTTPConnectionFileUploadURLKey);
  const std::string* text = it == userInfo.end() ? nullptr : it->second.string();
  std::optional<base::URL> url = text ? base::URL::URLWithString(*text) : std::nullopt;
  if (!url || !url->isFileURL()) return std::nullopt;
  return url;
}

}  // namespace

// Watching and observing start here, after make_shared, because both need weak_from_this or
// shared_from_this, which the constructor cannot yet give.
std::shared_ptr<WPJFMDocumentsReconciler> WPJFMDocumentsReconciler::create(
    std::string entityName, std::weak_ptr<WPJFMDocumentsReconcilerDelegate> delegate) {
  auto reconciler = std::make_shared<WPJFMDocumentsReconciler>(std::move(entityName), std::move(delegate));
  reconciler->startWatcher(true);
  reconciler->observeUploads();
  return reconciler;
}

WPJFMDocumentsReconciler::WPJFMDocumentsReconciler(std::string entityName,
                                                   std::weak_ptr<WPJFMDocumentsReconcilerDelegate> delegate)
    : entityName_(std::move(entityName)), delegate_(std::move(delegate)) {}

// Stopping here keeps the watcher from reporting to a reconciler that is being destroyed.
WPJFMDocumentsReconciler::~WPJFMDocumentsReconciler() { stopWatching(); }

// --- records

std::shared_ptr<WPJFMFile> WPJFMDocumentsReconciler::addFileWithURL(const base::URL& fileURL,
                                                                    const std::shared_ptr<WPJFMCollection>& collection,
                                                                    bool savesContext) {
  dispatch::checkMainThread("the library's records");
  if (!infoProvider_) throw base::Exception("WPJFMFileListController", "Should provide a infoProvider.");
  // Checked before the information provider runs, so an unsupported file never reaches it.
  if (!WPJFMConfiguration::sharedConfiguration().isSupportedFileFormat(fileURL.pathExtension())) return nullptr;
  std::error_code ec;
  if (fs::is_directory(fileURL.path(), ec)) return nullptr;

  const base::Dictionary values = infoProvider_(fileURL);
  // The lookup goes by the last path component alone, so a file of the same name anywhere maps to
  // one record.
  std::shared_ptr<WPJFMFile> file = WPJFMFile::fileByFilename(fileURL.lastPathComponent());
  if (file) {
    // A refresh: the record keeps its collection.
    file->setValuesForKeysWithDictionary(values);
  } else {
    file = WPJFMDataCenter::sharedCenter()->addFileWithURL(fileURL, entityName_, values, collection);
  }
  // Callers passing false save once after a batch, as updateFilesFromAppDocumentDirectory does.
  if (savesContext) WPJFMScheduleSave(WPJFMMainContext());
  return file;
}

void WPJFMDocumentsReconciler::removeFileWithURL(const base::URL& fileURL) {
  auto context = WPJFMMainContext();
  auto request = store::FetchRequest::fetchRequestWithEntityName(entityName_);
  // Matches records of this entity by file name, the same key the watcher's reports carry.
  request.predicate = store::Predicate::predicateWithFormat("%K = %@", {"filename", fileURL.lastPathComponent()});
  auto found = context->executeFetchRequest(request);
  if (auto file = found.empty() ? nullptr : std::dynamic_pointer_cast<WPJFMFile>(found.back())) {
    std::optional<base::URL> url = file->fileURL();
    if (url && exists(*url)) {
      // The save removes the file: the watcher will see that and must not take it for a loss.
      ownRemovals_.insert(url->lastPathComponent());
      pauseWatching();
      context->deleteObject(file);
      resumeWatching();
    } else {
      // Gone already (the watcher's report): a pause would drop the other removals it has pending.
      context->deleteObject(file);
    }
  }
  // The save is queued rather than run, and the file itself disappears when that save runs.
  if (context->hasChanges()) WPJFMScheduleSave(context);
}

// Names are entered before the save because saving a deleted record removes its file, and the
// watcher, paused across the save, then drops those reports.
void WPJFMDocumentsReconciler::deleteFiles(const std::vector<std::shared_ptr<WPJFMFile>>& files) {
  auto context = WPJFMMainContext();
  pauseWatching();
  context->performAndWait([&] {
    for (const auto& file : files) {
      if (!file) continue;
      // Only files still present are entered: a missing file yields no removal report, so its name
      // would stay in the set and swallow a later real removal of that name.
      if (std::optional<base::URL> url = file->fileURL(); url && exists(*url)) ownRemovals_.insert(url->lastPathComponent());
      context->deleteObject(file);
    }
    context->save();
  });
  resumeWatching();
}

// Names are entered only after a successful move. Moving "a.pdf" to "b.pdf" enters "a.pdf" as an
// own removal and "b.pdf" as an own arrival, so neither report touches the renamed record.
bool WPJFMDocumentsReconciler::moveFile(const base::URL& from, const base::URL& to) {
  std::error_code ec;
  if (!base::files::moveItemWithoutReplacing(from.path(), to.path(), ec)) return false;
  ownRemovals_.insert(from.lastPathComponent());
  ownArrivals_.insert(to.lastPathComponent());
  return true;
}

bool WPJFMDocumentsReconciler::updateFilesFromAppDocumentDirectory() {
  const base::URL documents = wpj_appDocumentURL();
  bool found = false;
  std::error_code ec;
  // A failed listing sets ec and leaves the iterator at its end without throwing, so the answer
  // stays false.
  for (const auto& entry : fs::directory_iterator(documents.path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.front() == '.') continue;  // hidden: also the store's own folder
    std::error_code typeError;
    if (entry.is_directory(typeError)) continue;
    if (WPJFMFile::fileExistsWithFilename(name)) continue;
    // No save per file; one save below covers the whole batch.
    addFileWithURL(documents.URLByAppendingPathComponent(name), nullptr, false);
    found = true;
  }
  auto context = WPJFMMainContext();
  // performAndWait lets the save finish before the answer is returned.
  context->performAndWait([&] {
    if (context->hasChanges()) context->save();
  });
  return found;
}

// --- watching

void WPJFMDocumentsReconciler::startWatcher(bool freshListing) {
  // After stopWatching nothing restarts the watcher, not even the last resume.
  if (stopped_) return;
  // A new watcher takes the folder's listing as it is now; the old one compares against its last.
  if (freshListing || !watcher_)
    watcher_ = WPJDirectoryContentsWatcher::initWithDirectoryURL(wpj_appDocumentURL(), weak_from_this());
  watcher_->start();
}

void WPJFMDocumentsReconciler::pauseWatching() {
  // Only the first pause stops the watcher. With two nested pauses the count reaches 2, and the
  // watcher stays stopped until both have resumed.
  if (pauses_++ == 0 && watcher_) watcher_->stop();
}

void WPJFMDocumentsReconciler::resumeWatching() {
  // A resume with no pause open does nothing. Only the resume that brings the count to zero
  // restarts, and it consumes takeFreshListing_, so only the restart after a backup or restore
  // builds a new watcher.
  if (pauses_ == 0 || --pauses_ > 0) return;
  startWatcher(std::exchange(takeFreshListing_, false));
}

void WPJFMDocumentsReconciler::backupRestoreDidStart() { pauseWatching(); }

void WPJFMDocumentsReconciler::backupRestoreDidEnd() {
  // Set before resuming so the restart replaces the watcher, and the files the restore wrote
  // become its starting listing instead of arrivals.
  takeFreshListing_ = true;
  resumeWatching();
}

bool WPJFMDocumentsReconciler::isWatching() const { return !stopped_ && pauses_ == 0 && watcher_; }

void WPJFMDocumentsReconciler::stopWatching() {
  // Final: startWatcher returns at once from now on.
  stopped_ = true;
  if (watcher_) watcher_->stop();
}

void WPJFMDocumentsReconciler::directoryWatcherDidFinishCopyItemAtURLIsReplacement(WPJDirectoryContentsWatcher&,
                                                                                    const base::URL& url, bool) {
  const std::string name = url.lastPathComponent();
  // The program moved it there itself, its record with it.
  if (ownArrivals_.erase(name)) return;
  // A replaced file refreshes its record like a new one.
  addFileWithURL(url, nullptr, true);
  const auto& backups = WPJFMConfiguration::sharedConfiguration().backupFileNames();
  // The delegate hears only of a configured backup name that this program did not write, and only
  // after the record step has run.
  if (std::find(backups.begin(), backups.end(), name) == backups.end() || WPJFMIsBackupWrittenByThisProgram(name)) return;
  if (auto d = delegate_.lock()) d->reconcilerDidFindBackupFile(name);
}

void WPJFMDocumentsReconciler::directoryWatcherDidRemoveItemAtURL(WPJDirectoryContentsWatcher&, const base::URL& url) {
  // The program removed it itself: a record of that name now is another one's.
  if (ownRemovals_.erase(url.lastPathComponent())) return;
  // Deletes the record of that name; its file is already gone, so the save removes nothing
  // further.
  removeFileWithURL(url);
}

// --- the upload server

void WPJFMDocumentsReconciler::observeUploads() {
  // Handlers hold the reconciler weakly, so the observers never keep it alive; each one returns
  // once it is gone.
  std::weak_ptr<WPJFMDocumentsReconciler> weak = shared_from_this();
  addDeallocRemovalObserverForName(observers_, kWPJFMHTTPConnectionFileWillFinishUploadNotification,
                                   [weak](const base::Notification&) {
                                     auto self = weak.lock();
                                     // The flag stops a second will-finish from adding a pause
                                     // that the single did-finish could not undo.
                                     if (!self || self->uploadPause_) return;
                                     // The upload is added with its collection when it is in place, not by the watcher.
                                     self->uploadPause_ = true;
                                     self->pauseWatching();
                                   });
  addDeallocRemovalObserverForName(observers_, kWPJFMHTTPConnectionFileDidFinishUploadNotification,
                                   [weak](const base::Notification& notification) {
                                     auto self = weak.lock();
                                     if (!self) return;
                                     // Recorded before the resume: if the restarted watcher still
                                     // reports the file, addFileWithURL finds the record and only
                                     // refreshes it, so the collection given here stays.
                                     self->uploadDidFinish(notification.userInfo);
                                     if (std::exchange(self->uploadPause_, false)) self->resumeWatching();
                                   });
  // An upload that left no file: nothing to add, the watcher goes on.
  addDeallocRemovalObserverForName(observers_, kWPJFMHTTPConnectionFileDidFailUploadNotification,
                                   [weak](const base::Notification&) {
                                     auto self = weak.lock();
                                     if (self && std::exchange(self->uploadPause_, false)) self->resumeWatching();
                                   });
  addDeallocRemovalObserverForName(observers_, kWPJFMHTTPConnectionFileDidDeleteNotification,
                                   [weak](const base::Notification& notification) {
                                     auto self = weak.lock();
                                     std::optional<base::URL> url = uploadURL(notification.userInfo);
                                     // A deletion through the upload server removes the record
                                     // named by the URL's last component.
                                     if (self && url) self->removeFileWithURL(*url);
                                   });
}

void WPJFMDocumentsReconciler::uploadDidFinish(const base::Dictionary& userInfo) {
  std::optional<base::URL> url = uploadURL(userInfo);
  // Uploads without a file URL, or with an unsupported extension, get no record.
  if (!url || !WPJFMConfiguration::sharedConfiguration().isSupportedFileFormat(url->pathExtension())) return;
  std::int64_t order = -1;
  if (auto it = userInfo.find(kWPJFMHTTPConnectioFileCollectionOrderKey); it != userInfo.end())
    order = it->second.integer().value_or(-1);
  // The page names the collection by its order: matched by value, never used as a position.
  std::shared_ptr<WPJFMCollection> collection = order == -1 ? nullptr : WPJFMCollection::collectionWithOrder(order);
  // Read before the add, since the add itself creates the record.
  const bool existed = WPJFMFile::fileExistsWithFilename(url->lastPathComponent());
  std::shared_ptr<WPJFMFile> file = addFileWithURL(*url, collection, true);
  // The delegate is told only when a record already existed, which kept its old collection.
  if (existed && file)
    if (auto d = delegate_.lock()) d->reconcilerDidReceiveUploadOfExistingDocument(file);
}
