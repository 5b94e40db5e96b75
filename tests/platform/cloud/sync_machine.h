#pragma once
// One machine of a sync set in a test: its own home folder with a store, a main context and an
// ensemble on a container shared with the other machines. Records sync by the identities the
// library's record classes give them (uid, name, id), with the library's derived section letters.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/persistent_store_ensemble.h"
#include "platform/store/context.h"

namespace sync_testing {

// Registers the record classes (idempotent).
void registerSyncedRecords();
std::shared_ptr<const store::Model> libraryModel();

class Machine : public cloud::PersistentStoreEnsembleDelegate, public std::enable_shared_from_this<Machine> {
 public:
  // A machine whose home is `home` (its store in home/store.sqlite, its documents in home/Documents).
  static std::shared_ptr<Machine> create(const std::filesystem::path& home, const std::filesystem::path& container,
                                         const std::string& set = "Library");
  ~Machine() override;

  // Runs one pass as the data center does: attach first when not attached, then merge. Waits for it
  // on the main run loop; answers its error.
  std::optional<base::Error> pass();
  // Drops the ensemble (the store stays), as a program that quits does, and makes a new one.
  void restartEnsemble();
  void dropEnsemble();

  // Opens the store file again with a new main context (after its identity changed underneath).
  void reopenStore();
  // A value sync keeps in the store about itself ("machine", "lamport", ...), read by a connection of
  // its own; and whether it still knows an object (alive, or as a tombstone).
  base::Value syncMeta(const std::string& key) const;
  bool syncKnows(const std::string& root, const std::string& globalIdentifier) const;
  std::filesystem::path machineFolder() const;

  // Changes through the main context, saved at once.
  store::ManagedObjectPtr addBook(const std::string& uid, const std::string& title, const std::string& filename = {});
  store::ManagedObjectPtr addCollection(const std::string& name, int order);
  store::ManagedObjectPtr addHighlight(const std::string& id, const std::string& bookUid, const std::string& note = {});
  store::ManagedObjectPtr addBookmark(const std::string& id, const std::string& bookUid);
  store::ManagedObjectPtr find(const std::string& entity, const std::string& key, const std::string& value);
  void set(const store::ManagedObjectPtr& object, const std::string& key, base::Value value);
  void link(const store::ManagedObjectPtr& object, const std::string& key, const store::ManagedObjectPtr& target);
  void remove(const store::ManagedObjectPtr& object);
  void save();

  // Every record read from the store file by a context of its own, one sorted line each: entity,
  // attributes (derived ones included) and to-one relationships by identity. Without `machineKeys`,
  // per-machine keys (file names) and what derives from them are left out: records whose identities
  // changed may legitimately hold different ones on different machines.
  std::vector<std::string> contents(bool machineKeys = true) const;
  // The same as the main context holds it (its merges of did-save notifications included).
  std::vector<std::string> mainContextContents() const;

  const std::filesystem::path& home() const { return home_; }
  std::filesystem::path documents() const { return home_ / "Documents"; }
  std::filesystem::path storePath() const { return home_ / "store.sqlite"; }
  const std::shared_ptr<store::Context>& context() const { return context_; }
  const std::shared_ptr<cloud::PersistentStoreEnsemble>& ensemble() const { return ensemble_; }
  // Records removed by changes from other machines, as the did-save notifications named them.
  const std::vector<store::ManagedObjectPtr>& remotelyDeleted() const { return remotelyDeleted_; }

  // Settings every ensemble of this machine gets (small intervals for tests).
  cloud::ReplicaSettings settings;
  // Called by every ensemble of this machine at the named points of its passes, on its queue.
  std::function<void(std::string_view point)> checkpoint;
  double wallClockOffset = 0;  // seconds this machine's wall clock is off

  std::vector<std::string> persistentStoreEnsembleGlobalIdentifiersForManagedObjects(
      cloud::PersistentStoreEnsemble& ensemble, const std::vector<store::ManagedObjectPtr>& objects) override;
  void persistentStoreEnsembleDidSaveMergeChanges(cloud::PersistentStoreEnsemble& ensemble,
                                                  const base::Notification& notification) override;
  bool persistentStoreEnsembleMachineKeyIsInUse(cloud::PersistentStoreEnsemble& ensemble, const store::Entity& entity,
                                                const std::string& key, const base::Value& value) override;

 private:
  Machine() = default;
  std::filesystem::path home_, container_;
  std::string set_;
  std::shared_ptr<store::Store> store_;
  std::shared_ptr<store::Context> context_;
  std::shared_ptr<cloud::PersistentStoreEnsemble> ensemble_;
  std::vector<store::ManagedObjectPtr> remotelyDeleted_;
};

// Lines of a context's records (see Machine::contents).
std::vector<std::string> contentsOf(store::Context& context, bool machineKeys = true);
// The wall clock the tests start from (a fixed day), plus the virtual run loop's seconds.
double testWallClock();

}  // namespace sync_testing
