// The data center's side of cloud sync: setting sync up and down, passes, the count of passes in
// progress with its notifications, and the sync framework's delegate answers.
#include <filesystem>

#include "filelib/file_manager_defaults.h"
#include "filelib/wpj_ensemble_global_identifier.h"
#include "filelib/wpjfm_configuration.h"
#include "filelib/wpjfm_data_center.h"
#include "filelib/wpjfm_file.h"
#include "platform/cloud/cloud_file_system.h"
#include "platform/dispatch/queue.h"
#include "toolkit/foundation/folder_extensions.h"
#include "toolkit/foundation/safe_path.h"

// Empties syncObservations_ token by token; enableSync calls it first, so setting sync up twice
// leaves one pair of observers, not two.
void WPJFMDataCenter::removeSyncObservers() {
  for (const base::ObserverToken& token : syncObservations_.tokens()) syncObservations_.remove(token);
}

void WPJFMDataCenter::enableSync() {
  removeSyncObservers();
  const std::string& configured = WPJFMConfiguration::sharedConfiguration().ensembleIdentifier();
  // An empty configured identifier falls back to the set name "MainStore". The new set is not
  // attached here; the first pass attaches it.
  ensemble_ = cloud::PersistentStoreEnsemble::create(configured.empty() ? "MainStore" : configured, storeURL_.path(), model_,
                                                     cloud::CloudFileSystem::defaultContainer());
  // weak_from_this is empty unless the center is owned by a shared_ptr, as sharedCenter() and
  // create() arrange; the observers below hold the same weak reference.
  ensemble_->setDelegate(weak_from_this());
  std::weak_ptr<WPJFMDataCenter> weak = weak_from_this();
  // Files from other machines may be announced on any thread; passes belong to the main thread.
  syncObservations_.add(cloud::kCloudFileSystemDidUpdateFilesNotification, nullptr, [weak](const base::Notification&) {
    // Hops to the main queue; a pass that runs after the center is gone does nothing.
    dispatch::Queue::main().async([weak] {
      if (auto self = weak.lock()) self->synchronizeWithCompletion(nullptr);
    });
  });
  // Watches only the main context current at this call: saves of a context that replaces it later
  // start no pass until enableSync runs again.
  syncObservations_.add(store::kDidSaveNotification, mainManagedObjectContext().get(), [weak](const base::Notification&) {
    if (auto self = weak.lock()) self->synchronizeWithCompletion(nullptr);
  });
}

// The count of passes in progress is left as it is: a pass still running ends through its own
// completion, which still lowers the count.
void WPJFMDataCenter::disableSync() {
  if (ensemble_) ensemble_->detachPersistentStore();
  removeSyncObservers();
  ensemble_.reset();
}

// The count rises before attaching, so each way out below must lower it exactly once. Example:
// count 0 becomes 1 and posts DidBegin; a failed attach then takes it back to 0 and posts DidEnd
// with that error.
void WPJFMDataCenter::synchronizeWithCompletion(SyncCompletion completion) {
  if (!ensemble_) return;
  incrementMergeCount();
  if (ensemble_->isAttached()) return mergeWithCompletion(std::move(completion));
  std::weak_ptr<WPJFMDataCenter> weak = weak_from_this();
  // The callback checks this set, not ensemble_, which may have been replaced or dropped by then.
  auto ensemble = ensemble_;
  ensemble->attachPersistentStore([weak, ensemble, completion = std::move(completion)](std::optional<base::Error> error) {
    auto self = weak.lock();
    // When the center is gone, the count is not lowered and the completion is not called.
    if (!self) return;
    // An error that still left the set attached goes on to merge; only one that left it unattached
    // ends the pass here.
    if (error && !ensemble->isAttached()) {
      ensemble->detachPersistentStore();
      self->decrementMergeCount(error);
      if (completion) completion(error);
      return;
    }
    self->mergeWithCompletion(completion);
  });
}

void WPJFMDataCenter::mergeWithCompletion(SyncCompletion completion) {
  std::weak_ptr<WPJFMDataCenter> weak = weak_from_this();
  // The completion runs before the count drops, so it still sees its own pass counted.
  auto finish = [weak, completion = std::move(completion)](std::optional<base::Error> error) {
    if (completion) completion(error);
    if (auto self = weak.lock()) self->decrementMergeCount(error);
  };
  // Switched off meanwhile: the pass ends all the same.
  if (!ensemble_) return finish(std::nullopt);
  ensemble_->mergeWithCompletion(std::move(finish));
}

void WPJFMDataCenter::incrementMergeCount() {
  // Post-increment: only the step from 0 to 1 posts DidBegin.
  if (activeMergeCount_++ == 0) base::NotificationCenter::defaultCenter().post(kWPJFMSyncActivityDidBeginNotification);
}

void WPJFMDataCenter::decrementMergeCount(const std::optional<base::Error>& error) {
  // A decrement at 0 does nothing. Only the step from 1 to 0 posts DidEnd, carrying just that
  // pass's error; errors of passes that ended while others ran are not posted.
  if (activeMergeCount_ == 0 || --activeMergeCount_ != 0) return;
  base::Dictionary userInfo;
  if (error) userInfo[kWPJFMSyncActivityErrorKey] = error->toValue();
  base::NotificationCenter::defaultCenter().post(kWPJFMSyncActivityDidEndNotification, nullptr, std::move(userInfo));
}

void WPJFMDataCenter::detachCloudSync() {
  // Set even when sync is off, so the hold covers the whole restore.
  syncHeldForRestore_ = true;
  if (auto ensemble = ensemble_) {
    disableSync();
    // Blocks the calling thread, the main one during a restore, until the set is idle.
    ensemble->waitUntilIdle();  // its connection is closed before the store file is replaced
  }
}

// Copies a non-empty "ensembleIdentifier" into the configuration, so the set created next is the
// restored library's own; then it attaches that set afresh and starts one pass.
void WPJFMDataCenter::attachCloudSync() {
  syncHeldForRestore_ = false;
  WPJFMConfiguration& configuration = WPJFMConfiguration::sharedConfiguration();
  // A restore names a sync set of the restored library's own: joining the old one would pull the
  // replaced records back from the other machines.
  if (std::optional<std::string> identifier = WPJFileManagerDefaults().ensembleIdentifier(); identifier && !identifier->empty())
    configuration.setEnsembleIdentifier(*identifier);
  if (!configuration.supportsCloudSync() || !WPJFileManagerDefaults().iCloudSyncEnabled()) return;
  enableSync();
  // An attachment recorded inside the restored file is the backup's, not this library's: it goes.
  ensemble_->detachPersistentStore();
  synchronizeWithCompletion(nullptr);
}

// One identifier per object, in the same order; objects without a global identifier get an empty
// string.
std::vector<std::string> WPJFMDataCenter::persistentStoreEnsembleGlobalIdentifiersForManagedObjects(
    cloud::PersistentStoreEnsemble&, const std::vector<store::ManagedObjectPtr>& objects) {
  std::vector<std::string> identifiers;
  identifiers.reserve(objects.size());
  for (const store::ManagedObjectPtr& object : objects) {
    auto* identified = dynamic_cast<const WPJEnsembleGlobalIdentifier*>(object.get());
    identifiers.push_back(identified ? identified->globalIdentifier() : std::string());
  }
  return identifiers;
}

void WPJFMDataCenter::persistentStoreEnsembleDidSaveMergeChanges(cloud::PersistentStoreEnsemble&,
                                                                 const base::Notification& notification) {
  std::weak_ptr<WPJFMDataCenter> weak = weak_from_this();
  // Merges into whichever main context is current when the block runs; WPJFMFile records deleted
  // by the merge then lose their files.
  dispatch::Queue::main().async([weak, notification] {
    auto self = weak.lock();
    if (!self) return;
    self->mainManagedObjectContext()->mergeChangesFromContextDidSaveNotification(notification);
    if (auto changes = std::static_pointer_cast<store::ContextChanges>(notification.payload))
      for (const store::ManagedObjectPtr& deleted : changes->deleted)
        if (auto file = std::dynamic_pointer_cast<WPJFMFile>(deleted)) file->removeFilesOfRemotelyDeletedRecord();
  });
}

// Only a "filename" that is a single safe path component can be in use. It is in use when any item
// of that name exists in Documents; a symbolic link counts as itself, and an unreadable status
// counts as absent.
bool WPJFMDataCenter::persistentStoreEnsembleMachineKeyIsInUse(cloud::PersistentStoreEnsemble&, const store::Entity& entity,
                                                               const std::string& key, const base::Value& value) {
  // A document's file name names a file in Documents.
  if (key != "filename" || !value.string() || !wpj_isSafePathComponent(*value.string())) return false;
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(wpj_appDocumentURL().URLByAppendingPathComponent(*value.string()).path(), ec));
}
