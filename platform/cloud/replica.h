#pragma once
// One local store's membership of one sync set, worked on the ensemble's queue with a connection of
// its own: attaching (the whole store goes out), merge passes (local changes out, other machines'
// change sets in, then compaction), and detaching.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/base/notification_center.h"
#include "platform/cloud/local_export.h"
#include "platform/cloud/set_folder.h"
#include "platform/store/managed_object.h"

namespace cloud {

struct ReplicaSettings {
  // A machine whose published state is older than this is left out of compaction; one that finds
  // itself that silent starts again from a baseline (with a margin, for clocks that disagree).
  double silentMachineSeconds = 60 * 86400.0;
  double selfSilenceMarginSeconds = 5 * 86400.0;
  // A new baseline after this many change sets applied (own ones included).
  std::int64_t baselineInterval = 64;
  // The state is published after every pass that changed something, and at least this often.
  double statePublishSeconds = 86400.0;
  std::size_t changesPerFile = 5000;
  // Kept small so that the main context's saves never wait long for a merge.
  std::size_t changesPerTransaction = 250;
};

struct ReplicaHooks {
  // The sync identities of records (detached views of rows), in order; empty for none.
  std::function<std::vector<std::string>(const std::vector<store::ManagedObjectPtr>&)> globalIdentifiers;
  MachineKeyInUse machineKeyInUse;
  // A did-save notification for each committed merge transaction.
  std::function<void(const base::Notification&)> didSave;
  // Seconds since 1970.
  std::function<double()> wallClock;
  // Called at named points of a pass; tests stop a process there.
  std::function<void(std::string_view point)> checkpoint;
};

class Replica {
 public:
  Replica(std::shared_ptr<const store::Model> model, std::filesystem::path storePath, std::filesystem::path setFolder,
          std::string ensembleIdentifier, ReplicaHooks hooks, ReplicaSettings settings);
  ~Replica();

  // Whether this store (by its identity) belongs to this set as one of its machines.
  bool isAttached();
  std::optional<base::Error> attach();
  std::optional<base::Error> merge();
  // Forgets the attachment, stops the journal and closes the connection.
  void detach();
  void close();
  // This machine's id in the set; empty while not attached.
  std::string machine();
  void setSettings(const ReplicaSettings& settings) { settings_ = settings; }

 private:
  enum class Start { Fresh, Rejoin };
  std::optional<base::Error> open();
  std::optional<base::Error> startAttachment(Start start);
  std::optional<base::Error> exportLocal(bool* changed);
  std::optional<base::Error> importRemote(bool* changed);
  std::optional<base::Error> applyBaselineIfNeeded(const std::vector<MachineFolder>& machines, bool* changed);
  std::optional<base::Error> compact(bool changed);
  bool ownFolderIsOurs();
  bool isSilentForTooLong();
  std::int64_t setLamport(const std::vector<MachineFolder>& machines);
  std::int64_t nextSequence(SyncFileKind kind);
  bool writeOwnFile(SyncFileKind kind, std::int64_t sequence, std::int64_t clock, const std::string& body);
  // Runs `work` in a write transaction with a fresh merger and posts what it changed. With
  // `protectLocal`, the merger leaves alone what the journal has not exported yet.
  std::optional<base::Error> transaction(const std::function<bool(ObjectMerger&)>& work, bool protectLocal);
  void post(MergeResults& results);
  bool writeBaseline();
  double now() const;
  std::filesystem::path ownFolder();
  base::Error storeError() const;

  std::shared_ptr<const store::Model> model_;
  std::filesystem::path storePath_, setFolder_;
  std::string ensembleIdentifier_;
  ReplicaHooks hooks_;
  ReplicaSettings settings_;
  // What the journal holds that has not been exported, read on from `pendingCursor_` (see transaction).
  const LocalPending& localPending();

  std::unique_ptr<SyncDatabase> db_;
  std::string storeIdentifier_;
  LocalPending pending_;
  std::int64_t pendingMark_ = -1, pendingCursor_ = -1;  // the export mark it was read from, and how far
};

}  // namespace cloud
