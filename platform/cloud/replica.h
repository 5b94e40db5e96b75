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
#include "platform/cloud/object_merger.h"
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
  // Called at named points of a pass: "merge.transaction" inside a transaction, before its commit;
  // the others between transactions, where the store is free ("pass.start", "export.written",
  // "merge.committed", "pass.imported", "attach.written"). Tests stop a process or interleave saves there.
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
  struct SnapshotRow {
    store::Row row;
    std::string identifier;
  };

  // Opens the connection when needed and reads the attachment.
  std::optional<base::Error> begin();
  bool attachedHere() const;
  // This store's attachment under a new machine id, with nothing sent or learnt through it yet.
  SyncMetadata newAttachment(const std::string& machine, const std::string& setIdentity, bool attached) const;
  // The set folder's marker against what this machine knows of the set (see set_folder.h). Sets
  // `startAgain` when the folder holds another set of the same name than the one this machine synced in.
  std::optional<base::Error> checkSetFolder(bool firstAttach, bool* startAgain);
  // The first attachment: a new machine id, the whole store out, later than anything in the set.
  std::optional<base::Error> startFresh();
  // A new machine id for a store that has synced before, whose folder is gone or written by another
  // (a copy of this home, or the home restored from a copy): everything it knows keeps its stamps,
  // what it has not sent yet goes out from the new folder, and its old folder is read like another's.
  std::optional<base::Error> rejoinInNewFolder();
  // For a machine left out of compaction: starts again from what the others know (its records count
  // as older than everything), keeping only its changes that have not gone out.
  std::optional<base::Error> rejoinFromBaseline();
  std::optional<base::Error> dropWhatTheSetForgot();
  std::optional<base::Error> exportLocal(bool* changed);
  std::optional<base::Error> importRemote(bool* changed);
  std::optional<base::Error> applyBaselineIfNeeded(const std::vector<MachineFolder>& machines, bool* changed);
  std::optional<base::Error> compact(bool changed);
  // Every row with the identity its record class gives it (rows without one are left out), and the
  // journal's last sequence at that moment.
  std::optional<std::vector<SnapshotRow>> snapshot(std::int64_t* journalMark);
  // Maps the rows to their objects, each born at `born` as far as sync knows, in short transactions.
  std::optional<base::Error> mapSnapshot(const std::vector<SnapshotRow>& rows, const Clock& born);
  // None (here and below) when the store cannot be read.
  std::optional<bool> ownFolderIsOurs();
  bool isSilentForTooLong();
  std::optional<std::int64_t> nextSequence(SyncFileKind kind);
  bool writeOwnFile(SyncFileKind kind, std::int64_t sequence, std::int64_t clock, const std::string& body);
  // Runs `work` in a write transaction with a fresh merger, after taking in the local changes saved
  // since the last one (unless `takeIn` is false: while attaching, before the rows are mapped), saves
  // the attachment when it changed, and posts what the transaction changed.
  std::optional<base::Error> transaction(const std::function<bool(ObjectMerger&)>& work, bool takeIn = true);
  void post(MergeResults& results);
  void checkpoint(std::string_view point);
  bool writeBaseline();
  double now() const;
  std::filesystem::path ownFolder() const { return setFolder_ / meta_.machine; }
  // Taking in other machines' change sets may be long: when the program ends meanwhile, the pass
  // stops between two transactions, where a killed process could stop too, and the next pass goes on.
  std::optional<base::Error> stopForProgramEnd() const;
  base::Error storeError() const;
  base::Error fileError() const;

  std::shared_ptr<const store::Model> model_;
  std::filesystem::path storePath_, setFolder_;
  std::string ensembleIdentifier_;
  ReplicaHooks hooks_;
  ReplicaSettings settings_;

  std::unique_ptr<SyncDatabase> db_;
  std::string storeIdentifier_;
  SyncMetadata meta_, savedMeta_;  // as the pass has it, and as the store has it
  std::string setIdentity_;        // found by checkSetFolder for an attachment that starts
};

}  // namespace cloud
