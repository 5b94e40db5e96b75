#pragma once
// The sync framework's sync set ("ensemble"): one local store attached to one named set in a cloud
// file system, merged both ways. Its work runs on a serial queue of its own with a connection of its
// own to the store file, so the interface never waits on a merge; completions come on the main queue.
//
// In the container, the set is the folder named by the identifier; each machine writes only into
// its own folder in it, as immutable, checksummed change sets (see sync_file.h), and merges the
// others' (see object_merger.h). A machine's id belongs to its store's identity: a replaced store or a
// copied home gets a new one.
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/notification_center.h"
#include "platform/cloud/cloud_file_system.h"
#include "platform/cloud/replica.h"
#include "platform/dispatch/queue.h"
#include "platform/store/managed_object.h"
#include "platform/store/model.h"

namespace cloud {

class FolderMonitor;
class PersistentStoreEnsemble;

class PersistentStoreEnsembleDelegate {
 public:
  virtual ~PersistentStoreEnsembleDelegate() = default;
  // The sync identities of the records (detached views of rows), in the same order; empty for a record
  // that does not sync. Called on the ensemble's queue: read only the objects given.
  virtual std::vector<std::string> persistentStoreEnsembleGlobalIdentifiersForManagedObjects(
      PersistentStoreEnsemble& ensemble, const std::vector<store::ManagedObjectPtr>& objects) = 0;
  // A merge saved changes into the store (a did-save notification of the ensemble's own connection):
  // bring the main context up to date from it. Called on the ensemble's queue.
  virtual void persistentStoreEnsembleDidSaveMergeChanges(PersistentStoreEnsemble& ensemble,
                                                          const base::Notification& notification) = 0;
  // Whether a per-machine key's value names something present on this machine (a document's file
  // name, its file in Documents). Called on the ensemble's queue.
  virtual bool persistentStoreEnsembleMachineKeyIsInUse(PersistentStoreEnsemble& ensemble, const store::Entity& entity,
                                                        const std::string& key, const base::Value& value) {
    return false;
  }
};

class PersistentStoreEnsemble : public std::enable_shared_from_this<PersistentStoreEnsemble> {
 public:
  using Completion = std::function<void(std::optional<base::Error> error)>;

  // A sync set named `identifier` for the store file at `storePath` (opened by the store layer with
  // `model` before), in `cloudFileSystem`.
  static std::shared_ptr<PersistentStoreEnsemble> create(std::string identifier, std::filesystem::path storePath,
                                                         std::shared_ptr<const store::Model> model,
                                                         std::shared_ptr<CloudFileSystem> cloudFileSystem);
  ~PersistentStoreEnsemble();

  const std::string& ensembleIdentifier() const { return identifier_; }
  const std::shared_ptr<CloudFileSystem>& cloudFileSystem() const { return cloudFileSystem_; }
  std::shared_ptr<PersistentStoreEnsembleDelegate> delegate() const;
  void setDelegate(std::weak_ptr<PersistentStoreEnsembleDelegate> delegate);

  // Whether the store belongs to the set (main thread).
  bool isAttached() const { return attached_; }
  // Attaches the store: the first attach sends the whole store. The error tells a missing or unreadable
  // container or a store that cannot be read. Completion on the main queue; the attached flag is set
  // on success.
  void attachPersistentStore(Completion completion);
  // Exchanges changes with the set and saves the merged result into the store. Completion on the main queue.
  void mergeWithCompletion(Completion completion);
  // The store leaves the set: what sync kept in it is forgotten and its connection closed. No completion.
  void detachPersistentStore();
  // Blocks until the work asked for so far is done (before the store file is replaced, for one).
  void waitUntilIdle();

  // For tests: timings and a wall clock of their own, and a hook at named points of a pass.
  void setSettingsForTesting(const ReplicaSettings& settings);
  void setWallClockForTesting(std::function<double()> wallClock);
  void setCheckpointForTesting(std::function<void(std::string_view point)> checkpoint);
  // How long file events must be quiet before the cloud files notification, and how often the folder
  // is polled.
  void setMonitorTimingForTesting(double quietSeconds, double pollSeconds);

 private:
  PersistentStoreEnsemble() = default;
  std::unique_ptr<Replica> makeReplica();
  void startMonitoring(const std::string& machine);
  void stopMonitoring();
  std::optional<base::Error> checkContainer() const;

  std::string identifier_;
  std::filesystem::path storePath_;
  std::shared_ptr<const store::Model> model_;
  std::shared_ptr<CloudFileSystem> cloudFileSystem_;
  dispatch::Queue queue_ = dispatch::Queue::serial("tomelet.cloud.ensemble");

  mutable std::mutex mutex_;  // guards what the queue and the main thread share
  std::weak_ptr<PersistentStoreEnsembleDelegate> delegate_;
  ReplicaSettings settings_;
  std::function<double()> wallClock_;
  std::function<void(std::string_view)> checkpoint_;

  std::unique_ptr<Replica> replica_;  // the queue's
  std::atomic<bool> attached_ = false;
  std::uint64_t generation_ = 0;  // main thread: a detach makes older attach answers stale
  std::shared_ptr<FolderMonitor> monitor_;
  std::string monitorMachine_;
  double quietSeconds_ = 2, pollSeconds_ = 60;
};

}  // namespace cloud
