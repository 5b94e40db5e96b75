#pragma once
// The library list's side that keeps the records in step with the Documents folder: document records
// for files (through the application's information provider), the reconciliation of the whole folder,
// a folder watcher that adds what is copied in and forgets what is removed, and the upload server's
// announcements. The list screen owns one and hands on what needs the screen (the alerts).
//
// The watcher never undoes the program's own work: removals the program made itself (a deletion it
// saved) are not reported back as losses, and while a backup or restore runs the watcher rests;
// afterwards it starts from the folder as it then is, so neither the restored books nor the new
// archive count as changes. Main thread only.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/base/scoped_observations.h"
#include "platform/base/url.h"
#include "platform/base/value.h"
#include "toolkit/watcher/directory_contents_watcher.h"

class WPJFMCollection;
class WPJFMFile;

class WPJFMDocumentsReconcilerDelegate {
 public:
  virtual ~WPJFMDocumentsReconcilerDelegate() = default;
  // A file named like a backup archive finished arriving in Documents (not one the program wrote).
  virtual void reconcilerDidFindBackupFile(const std::string& filename) {}
  // An upload named a document that already had a record; the record kept its collection.
  virtual void reconcilerDidReceiveUploadOfExistingDocument(const std::shared_ptr<WPJFMFile>& file) {}
};

class WPJFMDocumentsReconciler : public WPJDirectoryContentsWatcherDelegate,
                                 public std::enable_shared_from_this<WPJFMDocumentsReconciler> {
 public:
  // File URL in; record attribute name to value out ("title" and "uid" for a supported document).
  using InfoProvider = std::function<base::Dictionary(const base::URL& fileURL)>;

  // Records of `entityName`; starts watching Documents and listening to the upload server.
  static std::shared_ptr<WPJFMDocumentsReconciler> create(std::string entityName,
                                                           std::weak_ptr<WPJFMDocumentsReconcilerDelegate> delegate = {});
  WPJFMDocumentsReconciler(std::string entityName, std::weak_ptr<WPJFMDocumentsReconcilerDelegate> delegate);
  ~WPJFMDocumentsReconciler() override;

  const std::string& entityName() const { return entityName_; }
  const InfoProvider& infoProvider() const { return infoProvider_; }
  void setInfoProvider(InfoProvider provider) { infoProvider_ = std::move(provider); }

  // The record for a file in Documents: a supported file that is no folder gets a new record (in the
  // collection, when given), or its existing record of that name is refreshed from the information
  // provider and keeps its collection. None for an unsupported extension or a folder. With
  // `savesContext` a save is queued on the main context. Raises the exception "WPJFMFileListController"
  // without an information provider.
  std::shared_ptr<WPJFMFile> addFileWithURL(const base::URL& fileURL, const std::shared_ptr<WPJFMCollection>& collection,
                                            bool savesContext);
  // Deletes the record of `entityName` named by the URL's last component; its file goes with it.
  void removeFileWithURL(const base::URL& fileURL);
  // Deletes the records and their files at once (a saved deletion), the watcher resting meanwhile.
  void deleteFiles(const std::vector<std::shared_ptr<WPJFMFile>>& files);
  // Moves a file of Documents to another name there as the program's own change: the watcher's
  // reports of it (the old name gone, the new one arrived) are not taken for changes from outside,
  // so the record renamed with it keeps what it was given. False, with nothing moved, when the new
  // name is taken or the move fails.
  bool moveFile(const base::URL& from, const base::URL& to);
  // Adds a record for every file of Documents that has none (records of every kind count), saving at
  // once; records are never removed here. Answers whether such a file was found, also when it could
  // not be added (an unsupported one).
  bool updateFilesFromAppDocumentDirectory();

  // The watcher rests between these (they nest); the end of the last one starts it again.
  void pauseWatching();
  void resumeWatching();
  // Around a backup or a restore: the watcher rests, and afterwards takes the folder as it finds it.
  void backupRestoreDidStart();
  void backupRestoreDidEnd();
  bool isWatching() const;
  // Stops for good (the list's teardown).
  void stopWatching();

  // The watcher's reports.
  void directoryWatcherDidFinishCopyItemAtURLIsReplacement(WPJDirectoryContentsWatcher&, const base::URL& url,
                                                           bool isReplacement) override;
  void directoryWatcherDidRemoveItemAtURL(WPJDirectoryContentsWatcher&, const base::URL& url) override;

 private:
  void observeUploads();
  void uploadDidFinish(const base::Dictionary& userInfo);
  void startWatcher(bool freshListing);

  const std::string entityName_;
  std::weak_ptr<WPJFMDocumentsReconcilerDelegate> delegate_;
  InfoProvider infoProvider_;
  std::shared_ptr<WPJDirectoryContentsWatcher> watcher_;
  int pauses_ = 0;
  bool stopped_ = false;
  bool uploadPause_ = false;
  bool takeFreshListing_ = false;
  // Names whose files the program's own saved deletions remove; their removal reports are dropped.
  std::set<std::string> ownRemovals_;
  // Names the program's own moves gave files; their arrival reports are dropped.
  std::set<std::string> ownArrivals_;
  base::ScopedObservations observers_;  // last: leaves the notification centre first
};
