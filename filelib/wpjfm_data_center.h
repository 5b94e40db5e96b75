#pragma once
// The File library's data center: the one store at Documents/".wpjfilemanager/datas.sqlite" with its
// main-queue context, the hand-over of files from outside into Documents, and new document records.
#include <memory>
#include <optional>
#include <string>

#include "platform/base/error.h"
#include "platform/base/mutex.h"
#include "platform/base/notification_center.h"
#include "platform/base/scoped_observations.h"
#include "platform/base/url.h"
#include "platform/base/value.h"
#include "platform/cloud/persistent_store_ensemble.h"
#include "platform/store/context.h"

class WPJFMCollection;
class WPJFMFile;

// Failures of backup and restore; the description says what went wrong.
inline constexpr const char* kWPJFMBackupErrorDomain = "WPJFMBackupErrorDomain";

// Sync activity, posted on the main thread with no object: when the count of passes in progress goes
// from 0 to 1, and from 1 to 0 (with the error of the pass that ended it, when it failed, under
// kWPJFMSyncActivityErrorKey as base::Error::toValue()).
inline constexpr const char* kWPJFMSyncActivityDidBeginNotification = "WPJFMSyncActivityDidBeginNotification";
inline constexpr const char* kWPJFMSyncActivityDidEndNotification = "WPJFMSyncActivityDidEndNotification";
inline constexpr const char* kWPJFMSyncActivityErrorKey = "WPJFMSyncActivityError";

class WPJFMDataCenter : public cloud::PersistentStoreEnsembleDelegate, public std::enable_shared_from_this<WPJFMDataCenter> {
 public:
  using SyncCompletion = std::function<void(std::optional<base::Error> error)>;

  // Made on first use; reads the configuration's model name when it opens the store.
  static std::shared_ptr<WPJFMDataCenter> sharedCenter();
  // Drops the shared instance so that the next sharedCenter() opens the store of the current home.
  static void resetSharedCenterForTesting();
  // A data center of its own on the current Documents folder.
  static std::shared_ptr<WPJFMDataCenter> create();

  // The program's own incoming folder: files handed in by other programs wait there.
  static base::URL incomingFolderURL();

  // Places a file handed in from outside into Documents under its own name and answers the URL in
  // Documents. A file of the incoming folder (directly in it, or in a folder of its own there) is
  // moved; any other is copied and left where it was. When Documents already holds that name, nothing
  // is replaced and that existing file's URL is answered. None when the URL has no usable last
  // component, or when the file could not be placed and nothing of that name is in Documents. With
  // `removesInboxFiles` and a file from the incoming folder, everything in the folder it came from is
  // then removed (a copy whose name was taken too), except a file that failed to move; a folder of
  // the file's own goes once it is empty. Creates no record.
  static std::optional<base::URL> addFileFromOutsideApp(const base::URL& url);
  static std::optional<base::URL> addFileFromOutsideApp(const base::URL& url, bool removesInboxFiles);

  // The current main context, to be used on the main thread; fetch it each time, a reset replaces it.
  std::shared_ptr<store::Context> mainManagedObjectContext() const;
  const base::URL& localPersistentStoreURL() const { return storeURL_; }

  // Opens the store again and replaces the main context; holders of the old one keep it. A store that
  // cannot be opened leaves a context that fetches nothing and cannot save. Main thread. Sets sync up
  // when it is offered and switched on.
  void resetMainManagedObjectContext();
  // The same after the store's files at localPersistentStoreURL were replaced by other ones (a
  // restore): the store found there gets a fresh identity, so no object ID or stored URI from before
  // the replacement resolves to one of its records, even where a row key is handed out again.
  void resetMainManagedObjectContextForReplacedStore();

  // The object of the main context with that URI representation, or none. Callable from any thread,
  // but the object belongs to the main thread: elsewhere ask for its ID below.
  std::shared_ptr<store::ManagedObject> managedObjectForURIRepresentation(const base::URL& uri) const;
  // The ID of the object of the main context with that URI representation, or none; for callers off
  // the main thread, who get the ID alone (the look-up itself runs on the main queue).
  std::optional<store::ObjectID> managedObjectIDForURIRepresentation(const base::URL& uri) const;

  // For a record handed out before the main context was last replaced: the record of the current main
  // context with the same object ID, none when it is gone or deleted. When the store itself was
  // replaced (a restore), an ID from before names nothing in it: then `storeReplaced` is set, and the
  // caller finds the record again by its own identity. Main thread.
  store::ManagedObjectPtr sameObjectInMainContext(const store::ManagedObjectPtr& object, bool& storeReplaced) const;

  // A new record of `entityName` for the file (not saved): its filename, then every key of
  // `additionalKeyValues`, then the collection.
  std::shared_ptr<WPJFMFile> addFileWithURL(const base::URL& fileURL, const std::string& entityName,
                                            const base::Dictionary& additionalKeyValues,
                                            const std::shared_ptr<WPJFMCollection>& collection);

  // Backup and restore. Both run to completion on the calling thread, meant to be a background queue;
  // their steps on the store and the preferences run on the main thread.
  //
  // Writes the zip archive Documents/<filename>: the whole Documents folder, or the store folder alone.
  // Unsaved changes are saved first and the store goes in as a consistent snapshot (never its live
  // WAL); an archive of the same name already in Documents is left out. The archive is built beside
  // Documents and renamed over the old one only when complete, so a failure (false, with the reason)
  // leaves the old one.
  bool backupSQLDataToFilename(const std::string& filename, bool includesDocuments, base::Error* error = nullptr);
  // Restores from Documents/<filename>: a zip archive (extension "zip" in any case), else the older
  // gzip-compressed file-wrapper format, whose store-folder root replaces the store folder and whose
  // other roots replace the whole Documents folder. The backup is extracted completely beside
  // Documents, then swapped in through the restore journal; the backup file itself stays. Meanwhile
  // sync is detached and the store closed (saves fail); afterwards the store is opened again, and
  // on success "ensembleIdentifier" gets a new UUID string. A failure (false, with the reason)
  // leaves Documents and the preference as they were.
  bool restoreFromFilename(const std::string& filename, base::Error* error = nullptr);

  // Cloud sync (main thread). The sync set, none while sync is off.
  const std::shared_ptr<cloud::PersistentStoreEnsemble>& ensemble() const { return ensemble_; }
  // Sync passes in progress.
  std::uint64_t activeMergeCount() const { return activeMergeCount_; }
  // Sets sync up: the sync set named by the configuration's identifier ("MainStore" without one) in the
  // sync folder, and the two observers that start passes (cloud files updated; saves of the main context).
  void enableSync();
  // Takes sync down: the store leaves the set, the observers go, no pass runs until it is set up again.
  void disableSync();
  // One pass: attach when not attached, then merge. Without a sync set nothing happens and the
  // completion is not called; otherwise it is called once, at the end of the pass.
  void synchronizeWithCompletion(SyncCompletion completion);
  void mergeWithCompletion(SyncCompletion completion);
  void incrementMergeCount();
  void decrementMergeCount(const std::optional<base::Error>& error);
  // Around a restore: before it, sync is taken down without touching the user's switch and stays down
  // (a store reopened meanwhile does not set it up); after it, sync is set up again when it is switched
  // on, in the sync set that "ensembleIdentifier" names now (a restore gives the library a set of its
  // own, so the old set cannot pull the replaced records back), which the restored store joins afresh
  // (nothing kept inside the restored file from an earlier attachment counts).
  void detachCloudSync();
  void attachCloudSync();

  std::vector<std::string> persistentStoreEnsembleGlobalIdentifiersForManagedObjects(
      cloud::PersistentStoreEnsemble& ensemble, const std::vector<store::ManagedObjectPtr>& objects) override;
  void persistentStoreEnsembleDidSaveMergeChanges(cloud::PersistentStoreEnsemble& ensemble,
                                                  const base::Notification& notification) override;
  bool persistentStoreEnsembleMachineKeyIsInUse(cloud::PersistentStoreEnsemble& ensemble, const store::Entity& entity,
                                                const std::string& key, const base::Value& value) override;

 private:
  // Main thread: what follows a restore once its swap is committed (also when start-up finishes one):
  // the restored store is opened with a fresh identity and becomes the main context's.
  void didFinishRestore();

  WPJFMDataCenter() = default;
  void replaceMainManagedObjectContext(std::shared_ptr<store::Store> opened);
  void removeSyncObservers();

  base::URL storeURL_ = base::URL::fileURLWithPath("/");
  std::shared_ptr<const store::Model> model_;  // set at creation
  // The main context is replaced on the main thread and read from any thread.
  mutable base::Mutex contextMutex_;
  std::shared_ptr<store::Context> context_ GUARDED_BY(contextMutex_);
  // Sync: main thread only.
  std::shared_ptr<cloud::PersistentStoreEnsemble> ensemble_;
  std::uint64_t activeMergeCount_ = 0;
  bool syncHeldForRestore_ = false;
  // The two observers that start passes while sync is set up; last, so they go first.
  base::ScopedObservations syncObservations_;
};

// The shared center's main-thread context.
std::shared_ptr<store::Context> WPJFMMainContext();

// Queues a save of the context on its own queue that runs on a later turn when the context then has
// changes (how a screen keeps its change); a failed save leaves the changes in the context.
void WPJFMScheduleSave(const std::shared_ptr<store::Context>& context);
