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
//   per-machine keys are both present (two local files of one book stay two records).
// Local changes are applied the same way, with the stamps of their saves (the rows hold them already),
// so that this machine decides every later change as the others will.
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

// Whether a per-machine key's value names something present on this machine.
using MachineKeyInUse = std::function<bool(const store::Entity& entity, const std::string& key, const base::Value& value)>;

class ObjectMerger {
 public:
  ObjectMerger(SyncDatabase& db, MachineKeyInUse machineKeyInUse, MergeResults& results, std::string storeIdentifier);

  // Applies one change at its stamp; false on an SQL failure (roll the transaction back).
  bool apply(const Change& change);
  // The latest stamp applied so far: the local clock moves past it.
  const Clock& highestClock() const { return highest_; }

  // Folds the rows of one identifier into one.
  bool foldRows(const store::Entity& root, const std::string& globalIdentifier);
  // Rows were mapped to other objects outside the merger: relationships are resolved afresh.
  void mappingsChanged() { targets_.clear(); }
  // A row holds the object now: relationships waiting for it are made.
  bool resolveLinksTo(const store::Entity& root, const std::string& globalIdentifier);
  // Gives duplicate values of the hierarchy's distinct ordinal the next free values, in the order of
  // (value, identifier), as local changes of the journal.
  bool keepOrdinalsDistinct(const store::Entity& root, double now);
  // Removes one row as the result of a deletion (its children that stay wait for it by identity).
  bool removeRow(const store::Entity& root, std::int64_t primaryKey);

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
  bool release(const store::Entity& entity, const std::string& globalIdentifier, ObjectState& state);
  bool createRow(const store::Entity& entity, const std::string& globalIdentifier, const base::Dictionary& values);
  bool writeValues(const store::Entity& root, std::int64_t primaryKey, const std::string& globalIdentifier,
                   const base::Dictionary& values, bool inserting = false);
  // The same for a hierarchy without derived attributes or per-machine keys: no need to read the row
  // first. Falls back to writeValues for a change that names a relationship.
  bool writeValuesDirectly(const store::Entity& entity, std::int64_t primaryKey, const std::string& globalIdentifier,
                           const base::Dictionary& values);
  // The latest deletion of a parent (by a cascading relationship in `values`) that came after the
  // child was linked to it; none when there is none.
  Clock cascadeDeath(const store::Entity& entity, const base::Dictionary& values,
                     const std::function<Clock(const std::string& key)>& linkClock);
  // A row that is not there any more: it holds no object.
  bool forgetRow(const store::Entity& root, std::int64_t primaryKey);
  std::optional<std::int64_t> resolveTarget(const store::Relationship& relationship, const std::string& globalIdentifier);
  store::ObjectID objectID(const store::Entity& entity, std::int64_t primaryKey) const;

  SyncDatabase& db_;
  MachineKeyInUse machineKeyInUse_;
  MergeResults& results_;
  std::string storeIdentifier_;
  Clock highest_;
  std::map<std::pair<const store::Entity*, std::string>, std::int64_t> targets_;  // resolved relationships
};

}  // namespace cloud
