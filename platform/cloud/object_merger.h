#pragma once
// Applies changes to the local store, in any order, so that every machine that has applied the same
// changes holds the same records:
// - per attribute, the value with the latest clock wins;
// - an object lives while its latest insert is later than its latest deletion; a child (by a
//   cascading relationship) linked to a parent that was deleted after the link is held back: no row,
//   its values kept, until a later change links it to a living parent (a deletion takes along the
//   children made before it, wherever they are, whatever the order of arrival);
// - to-one relationships travel as identifiers; one whose object is not here (yet, or any more) is
//   kept pending and made as soon as that object appears;
// - derived attributes are recomputed by the record class; a per-machine key never replaces a value
//   that names something present here, and never takes a value another record holds;
// - rows of one identifier are folded into one (relationships of both kept), except records whose
//   per-machine keys are both present (two local files of one book stay two records);
// - what the local journal holds and has not exported yet is left alone: it is exported next with a
//   later clock and wins then.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cloud/sync_database.h"
#include "platform/store/managed_object.h"
#include "platform/store/object_id.h"

namespace cloud {

// What one transaction changed, for the main context's merge of a did-save.
struct MergeResults {
  std::vector<store::ObjectID> inserted, updated, deleted;
  // Rows deleted by changes from other machines, as detached records, so that the owner can deal with
  // what belongs to them on disk.
  std::vector<store::ManagedObjectPtr> deletedObjects;
  std::set<const store::Entity*> touchedRoots;
  bool empty() const { return inserted.empty() && updated.empty() && deleted.empty(); }
};

// Local changes in the journal that have not been exported yet, by (root entity, identifier).
struct LocalPending {
  std::set<std::pair<std::string, std::string>> inserts, deletes;
  std::map<std::pair<std::string, std::string>, std::set<std::string>> updates;
};
// Adds the local entries written after `sequence` and answers the journal's last sequence, from
// which the next call goes on (so that a pass reads each entry once).
std::int64_t addPendingLocalChanges(SyncDatabase& db, std::int64_t sequence, LocalPending& pending);

// Whether a per-machine key's value names something present on this machine.
using MachineKeyInUse = std::function<bool(const store::Entity& entity, const std::string& key, const base::Value& value)>;

class ObjectMerger {
 public:
  ObjectMerger(SyncDatabase& db, MachineKeyInUse machineKeyInUse, MergeResults& results, LocalPending pending,
               std::string storeIdentifier);

  // Applies one change written at `clock`; false on an SQL failure (roll the transaction back).
  bool apply(const Change& change, const Clock& clock);

  // Folds the rows of one identifier into one.
  bool foldRows(const store::Entity& root, const std::string& globalIdentifier);
  // A row holds the object now: relationships waiting for it are made.
  bool resolveLinksTo(const store::Entity& root, const std::string& globalIdentifier);
  // Gives duplicate values of the hierarchy's distinct ordinal the next free values, in the order of
  // (value, identifier), as local changes of the journal.
  bool keepOrdinalsDistinct(const store::Entity& root, double now);
  // Removes one row as the result of a deletion made elsewhere.
  bool removeRow(const store::Entity& root, std::int64_t primaryKey, const std::string& origin);

  // The exchanged values of a row: attributes as they stand, to-one relationships as identifiers (a
  // pending one as the identifier it waits for).
  base::Dictionary exchangedRowValues(const Row& row, const std::string& globalIdentifier);

 private:
  bool applyInsert(const Change& change, const store::Entity& entity, const Clock& clock);
  bool applyUpdate(const Change& change, const store::Entity& entity, const Clock& clock);
  bool applyDelete(const Change& change, const store::Entity& entity, const Clock& clock);
  bool cascadeToChildren(const store::Entity& entity, const std::string& globalIdentifier, const Clock& clock);
  // A held-back child (alive by its own clocks, its values in `ghost`) comes back when its link no
  // longer names a parent deleted after it.
  bool release(const store::Entity& entity, const std::string& globalIdentifier, ObjectState& state, const Clock& clock);
  bool createRow(const store::Entity& entity, const std::string& globalIdentifier, const base::Dictionary& values,
                 const Clock& clock);
  bool writeValues(const store::Entity& root, std::int64_t primaryKey, const std::string& globalIdentifier,
                   const base::Dictionary& values, const std::string& origin, bool inserting = false);
  // The same for a hierarchy without derived attributes or per-machine keys: no need to read the row
  // first. Falls back to writeValues for a change that names a relationship.
  bool writeValuesDirectly(const store::Entity& entity, std::int64_t primaryKey, const std::string& globalIdentifier,
                           const base::Dictionary& values, const std::string& origin);
  // The latest deletion of a parent (by a cascading relationship in `values`) that came after the
  // child was linked to it; none when there is none.
  Clock cascadeDeath(const store::Entity& entity, const base::Dictionary& values,
                     const std::function<Clock(const std::string& key)>& linkClock);
  std::optional<std::int64_t> resolveTarget(const store::Relationship& relationship, const std::string& globalIdentifier);
  bool journal(const store::Entity& entity, const std::string& globalIdentifier, std::int64_t primaryKey, const char* change,
               std::vector<std::string> keys, const std::string& origin, base::Dictionary values = {});
  store::ObjectID objectID(const store::Entity& entity, std::int64_t primaryKey) const;
  bool isPending(const std::set<std::pair<std::string, std::string>>& set, const std::string& root, const std::string& gid) const;

  SyncDatabase& db_;
  MachineKeyInUse machineKeyInUse_;
  MergeResults& results_;
  LocalPending pending_;
  std::string storeIdentifier_;
  std::map<std::pair<const store::Entity*, std::string>, std::int64_t> targets_;  // resolved relationships
};

}  // namespace cloud
