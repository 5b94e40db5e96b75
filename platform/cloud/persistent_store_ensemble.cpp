/*
 * Builds the sync set around a Replica that does all store and folder work on a private serial
 * queue, while the main thread owns the attached flag, a generation counter and a folder monitor.
 * Attach and merge run on the queue and then hop to the main queue to set the flag and watch the
 * replica's machine folder, unless a detach has raised the generation meanwhile. The replica's
 * hooks reach back through a weak pointer and read the delegate, test clock and checkpoint under
 * the mutex, falling back to defaults once the ensemble is gone.
 */
#include "platform/cloud/persistent_store_ensemble.h"

#include <chrono>

#include "platform/cloud/folder_monitor.h"
#include "platform/cloud/set_folder.h"
#include "platform/dispatch/program_end.h"

namespace cloud {

std::shared_ptr<PersistentStoreEnsemble> PersistentStoreEnsemble::create(std::string identifier, std::filesystem::path storePath,
                                                                         std::shared_ptr<const store::Model> model,
                                                                         std::shared_ptr<CloudFileSystem> cloudFileSystem) {
  // The constructor is private, so the shared_ptr is made by hand; it must own the object before
  // makeReplica runs, because weak_from_this is empty until then.
  auto ensemble = std::shared_ptr<PersistentStoreEnsemble>(new PersistentStoreEnsemble);
  ensemble->identifier_ = std::move(identifier);
  ensemble->storePath_ = std::move(storePath);
  ensemble->model_ = std::move(model);
  ensemble->cloudFileSystem_ = std::move(cloudFileSystem);
  ensemble->replica_ = ensemble->makeReplica();
  // A pass writes the store and the sync folder: the process does not end under it.
  dispatch::waitForQueueAtProgramEnd(ensemble->queue_);
  // A raw pointer is enough: the synchronous call returns only after the block has run, while the
  // ensemble is still held here.
  PersistentStoreEnsemble* raw = ensemble.get();
  // The replica belongs to the queue, so even the first reading of the attachment happens there.
  ensemble->queue_.sync([raw] { raw->attached_ = raw->replica_->isAttached(); });
  return ensemble;
}

PersistentStoreEnsemble::~PersistentStoreEnsemble() { stopMonitoring(); }

std::unique_ptr<Replica> PersistentStoreEnsemble::makeReplica() {
  std::weak_ptr<PersistentStoreEnsemble> weak = weak_from_this();
  ReplicaHooks hooks;
  // The hooks capture a weak pointer, because the ensemble owns the replica and a strong capture
  // would keep both alive. With no delegate, each object gets an empty identifier, and snapshot
  // drops those rows.
  hooks.globalIdentifiers = [weak](const std::vector<store::ManagedObjectPtr>& objects) {
    auto self = weak.lock();
    auto delegate = self ? self->delegate() : nullptr;
    return delegate ? delegate->persistentStoreEnsembleGlobalIdentifiersForManagedObjects(*self, objects)
                    : std::vector<std::string>(objects.size());
  };
  hooks.machineKeyInUse = [weak](const store::Entity& entity, const std::string& key, const base::Value& value) {
    auto self = weak.lock();
    auto delegate = self ? self->delegate() : nullptr;
    return delegate && delegate->persistentStoreEnsembleMachineKeyIsInUse(*self, entity, key, value);
  };
  hooks.didSave = [weak](const base::Notification& notification) {
    auto self = weak.lock();
    if (auto delegate = self ? self->delegate() : nullptr) delegate->persistentStoreEnsembleDidSaveMergeChanges(*self, notification);
  };
  // The test clock is copied under the lock and called after it is released, so the call runs
  // without mutex_ held.
  hooks.wallClock = [weak] {
    auto self = weak.lock();
    std::function<double()> clock;
    if (self) {
      std::lock_guard lock(self->mutex_);
      clock = self->wallClock_;
    }
    if (clock) return clock();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
  hooks.checkpoint = [weak](std::string_view point) {
    auto self = weak.lock();
    std::function<void(std::string_view)> checkpoint;
    if (self) {
      std::lock_guard lock(self->mutex_);
      checkpoint = self->checkpoint_;
    }
    if (checkpoint) checkpoint(point);
  };
  // settings_ is also written from the main thread by setSettingsForTesting.
  std::lock_guard lock(mutex_);
  return std::make_unique<Replica>(model_, storePath_, cloudFileSystem_->rootPath() / identifier_, identifier_, std::move(hooks),
                                   settings_);
}

std::shared_ptr<PersistentStoreEnsembleDelegate> PersistentStoreEnsemble::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

void PersistentStoreEnsemble::setDelegate(std::weak_ptr<PersistentStoreEnsembleDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

std::optional<base::Error> PersistentStoreEnsemble::checkContainer() const {
  if (auto error = cloudFileSystem_->checkAvailability()) return error;
  if (!isUsableSetName(identifier_))
    return cloudError(kCloudFileSystemFailure, "\"" + identifier_ + "\" cannot name a sync set folder.");
  return std::nullopt;
}

void PersistentStoreEnsemble::attachPersistentStore(Completion completion) {
  auto self = shared_from_this();
  // Captured on the main thread; if a detach raises generation_ before the answer arrives, the
  // answer leaves the flag and monitor alone but the completion still runs.
  const std::uint64_t generation = generation_;
  queue_.async([self, completion = std::move(completion), generation] {
    std::optional<base::Error> error = self->checkContainer();
    if (!error) error = self->replica_->attach();
    // A store counts as attached only when attach returned no error.
    const bool attached = !error && self->replica_->isAttached();
    const std::string machine = attached ? self->replica_->machine() : std::string();
    dispatch::Queue::main().async([self, completion, error, attached, machine, generation] {
      if (generation == self->generation_) {
        self->attached_ = attached;
        if (attached) self->startMonitoring(machine);
      }
      if (completion) completion(error);
    });
  });
}

void PersistentStoreEnsemble::mergeWithCompletion(Completion completion) {
  auto self = shared_from_this();
  const std::uint64_t generation = generation_;
  queue_.async([self, completion = std::move(completion), generation] {
    std::optional<base::Error> error = self->checkContainer();
    if (!error) error = self->replica_->merge();
    // The flag is refreshed even after a failed merge, since the pass may already have changed the
    // attachment before it failed.
    const bool attached = self->replica_->isAttached();
    const std::string machine = attached ? self->replica_->machine() : std::string();
    dispatch::Queue::main().async([self, completion, error, attached, machine, generation] {
      if (generation == self->generation_) {
        self->attached_ = attached;
        if (attached) self->startMonitoring(machine);  // a renewed machine id watches other folders
      }
      if (completion) completion(error);
    });
  });
}

void PersistentStoreEnsemble::detachPersistentStore() {
  // Raised before the detach is queued, so that attach or merge answers already in flight are
  // ignored.
  ++generation_;
  attached_ = false;
  stopMonitoring();
  auto self = shared_from_this();
  queue_.async([self] { self->replica_->detach(); });
}

void PersistentStoreEnsemble::waitUntilIdle() {
  // The queue is serial: an empty synchronous block returns only after every earlier block has
  // finished.
  queue_.sync([] {});
}

void PersistentStoreEnsemble::setSettingsForTesting(const ReplicaSettings& settings) {
  {
    std::lock_guard lock(mutex_);
    settings_ = settings;
  }
  auto self = shared_from_this();
  // The copy reaches the replica in queue order, after the work already queued.
  queue_.async([self] { self->replica_->setSettings(self->settings_); });
}

void PersistentStoreEnsemble::setWallClockForTesting(std::function<double()> wallClock) {
  std::lock_guard lock(mutex_);
  wallClock_ = std::move(wallClock);
}

void PersistentStoreEnsemble::setCheckpointForTesting(std::function<void(std::string_view)> checkpoint) {
  std::lock_guard lock(mutex_);
  checkpoint_ = std::move(checkpoint);
}

// These values are not guarded by the mutex, and they take effect only when a monitor next starts.
void PersistentStoreEnsemble::setMonitorTimingForTesting(double quietSeconds, double pollSeconds) {
  quietSeconds_ = quietSeconds;
  pollSeconds_ = pollSeconds;
}

void PersistentStoreEnsemble::startMonitoring(const std::string& machine) {
  // The same machine keeps its running monitor; a new machine id, after a rejoin, needs a new
  // monitor for its own folder.
  if (monitor_ && monitorMachine_ == machine) return;
  stopMonitoring();
  std::weak_ptr<CloudFileSystem> fileSystem = cloudFileSystem_;
  // The callback holds the file system weakly and posts the files-updated notification with it as
  // the sender.
  monitor_ = FolderMonitor::start(cloudFileSystem_->rootPath() / identifier_, machine, [fileSystem] {
    if (auto f = fileSystem.lock()) base::NotificationCenter::defaultCenter().post(kCloudFileSystemDidUpdateFilesNotification, f.get());
  }, quietSeconds_, pollSeconds_);
  monitorMachine_ = machine;
}

void PersistentStoreEnsemble::stopMonitoring() {
  if (monitor_) monitor_->stop();
  monitor_.reset();
  monitorMachine_.clear();
}

}  // namespace cloud
