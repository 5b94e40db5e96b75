/*
 * Merges changes from the sync set into local rows. `apply` sends each change to the insert,
 * update or delete path, which reads the object's state for its root entity and identifier,
 * compares clocks (birth, death, per-key clocks, and ghost values kept with their clocks), saves
 * the state, and only then creates, writes or removes rows. A to-one relationship that names a
 * record not present here is stored as a pending link, and `resolveLinksTo` fills it in once that
 * record gets a row. `targets_` caches resolved link targets and is cleared whenever rows are
 * removed or unmapped, and every touched row is reported in `results_`.
 */
#include "platform/cloud/object_merger.h"

#include <algorithm>

#include "platform/base/error.h"
#include "platform/store/journal.h"
#include "platform/store/store.h"

namespace cloud {

using store::Attribute;
using store::Entity;
using store::Relationship;
using store::SyncRole;

namespace {

// Looks only at this entity's own attributes, not its subentities; `writeValues` uses it to decide
// whether derived columns need recomputing.
bool hasDerived(const Entity& entity) {
  return std::any_of(entity.attributes().begin(), entity.attributes().end(),
                     [](const Attribute* a) { return a->sync == SyncRole::Derived; });
}

// No entity of the hierarchy has derived attributes or per-machine keys.
bool isPlain(const Entity& root) {
  // Checks every entity of the hierarchy, because a row of the root's identifier may belong to any
  // of them.
  for (const Entity* e : root.selfAndSubentities())
    for (const Attribute* a : e->attributes())
      if (a->sync == SyncRole::Derived || a->sync == SyncRole::MachineKey) return false;
  return true;
}

}  // namespace

// `machineKeyInUse` may be empty; every call site tests it first, so an empty one means no
// per-machine key ever counts as in use.
ObjectMerger::ObjectMerger(SyncDatabase& db, MachineKeyInUse machineKeyInUse, MergeResults& results, std::string storeIdentifier)
    : db_(db), machineKeyInUse_(std::move(machineKeyInUse)), results_(results), storeIdentifier_(std::move(storeIdentifier)) {}

store::ObjectID ObjectMerger::objectID(const Entity& entity, std::int64_t primaryKey) const {
  return store::ObjectID{&entity, storeIdentifier_, primaryKey, 0};
}

// Unknown entities, empty identifiers and changes without a clock are dropped, yet return true, so
// they do not fail the merge.
bool ObjectMerger::apply(const Change& change) {
  const Entity* entity = db_.model().entity(change.entity);
  const Clock& clock = change.clock;
  if (!entity || change.globalIdentifier.empty() || clock.isNone()) return true;
  results_.touchedRoots.insert(entity->root());
  if (clock > highest_) highest_ = clock;
  switch (change.kind) {
    case Change::Kind::Insert: return applyInsert(change, *entity, clock);
    case Change::Kind::Update: return applyUpdate(change, *entity, clock);
    case Change::Kind::Delete: return applyDelete(change, *entity, clock);
  }
  return true;
}

// Returns the latest death among parents reached through to-one relationships whose inverse
// cascades, or none. Example: a link written at clock 5 to a parent that died at 7 returns 7; the
// same link to a parent that died at 3 returns none.
Clock ObjectMerger::cascadeDeath(const Entity& entity, const base::Dictionary& values,
                                 const std::function<Clock(const std::string&)>& linkClock) {
  Clock death;
  for (const Relationship* r : entity.relationships()) {
    if (r->toMany || r->inverse->deleteRule != store::DeleteRule::Cascade) continue;
    auto it = values.find(r->name);
    if (it == values.end() || !it->second.string()) continue;
    ObjectState parent = db_.objectState({r->destination->root()->name(), *it->second.string()});
    // Only a deletion later than the link takes the child along: one linked afterwards stays.
    if (parent.died > linkClock(r->name) && parent.died > death) death = parent.died;
  }
  return death;
}

// The insert applies only if it is later than the recorded birth. Example: with a birth at 9, an
// insert at 8 is ignored.
bool ObjectMerger::applyInsert(const Change& change, const Entity& entity, const Clock& clock) {
  const Entity& root = *entity.root();
  const std::string& gid = change.globalIdentifier;
  const ObjectIdentity id{root.name(), gid};
  ObjectState state = db_.objectState(id);
  if (clock <= state.born) return true;  // this insert is not the latest
  const bool wasAlive = state.alive();

  // An insert carries every exchanged key; one left out reads as none.
  base::Dictionary values = exchangedValues(entity, change.values);
  for (const Attribute* a : entity.attributes())
    if (a->sync != SyncRole::Derived) values.try_emplace(a->name);
  for (const Relationship* r : entity.relationships())
    if (!r->toMany) values.try_emplace(r->name);

  // Values written later than this insert stay: those of the row, and those kept while it was away.
  std::map<std::string, Clock> later;
  // Keys whose row value is newer than this insert; they are removed from `values` before writing,
  // so the row keeps them.
  std::set<std::string> rowKeeps;
  if (wasAlive)
    for (const auto& [key, c] : state.clocks)
      if (c > clock) {
        later[key] = c;
        rowKeeps.insert(key);
      }
  // Ghost values newer than the insert replace its values, but only for keys the insert carries.
  for (const auto& [key, entry] : state.ghost)
    if (entry.second > clock && values.count(key)) {
      values[key] = entry.first;
      later[key] = entry.second;
    }
  state.entity = entity.name();
  state.born = clock;
  state.clocks = later;
  state.known = true;

  auto removeRows = [&] {
    for (std::int64_t pk : state.rows)
      if (!removeRow(root, pk)) return false;
    return true;
  };
  // If the state still reads as dead with this birth, as after a deletion later than the insert,
  // ghosts no newer than the death are dropped and any rows go.
  if (!state.alive()) {
    std::erase_if(state.ghost, [&](const auto& e) { return e.second.second <= state.died; });
    state.clocks.clear();
    return db_.saveObjectState(id, state) && removeRows();
  }
  // A child linked to a parent that was deleted after the link is held back with its values.
  auto clockOfValue = [&](const std::string& key) { return later.count(key) ? later[key] : clock; };
  // The parent was deleted after this link, so the whole record is kept as ghost values with their
  // clocks and has no row until it is released.
  if (!cascadeDeath(entity, values, clockOfValue).isNone()) {
    state.ghost.clear();
    for (const auto& [key, value] : values) state.ghost[key] = {value, clockOfValue(key)};
    state.clocks.clear();
    return db_.saveObjectState(id, state) && removeRows();
  }
  state.ghost.clear();
  // State is saved before rows are touched, so a failed write still leaves the new birth recorded.
  if (!db_.saveObjectState(id, state)) return false;

  for (const std::string& key : rowKeeps) values.erase(key);
  if (state.rows.empty()) return createRow(entity, gid, values);
  // Rows that hold it already: another machine's insert of a record here, or a local one taken in.
  for (std::int64_t pk : state.rows)
    if (!writeValues(root, pk, gid, values)) return false;
  // Several rows may now hold the identifier; folding merges them, then links waiting for this
  // record are resolved.
  return foldRows(root, gid) && resolveLinksTo(root, gid);
}

// Each key wins only if its clock beats both the current clock and the death. The current clock is
// the ghost's clock when one is kept, else the key's clock if alive, else the death. Example:
// alive, key clock 4, death 2: an update at 6 wins, one at 3 does not.
bool ObjectMerger::applyUpdate(const Change& change, const Entity& entity, const Clock& clock) {
  const Entity& root = *entity.root();
  const std::string& gid = change.globalIdentifier;
  const ObjectIdentity id{root.name(), gid};
  ObjectState state = db_.objectState(id);
  // Alive with ghost values means held back by a parent's deletion.
  const bool alive = state.alive(), held = alive && !state.ghost.empty();
  base::Dictionary winners;
  for (const auto& [key, value] : exchangedValues(entity, change.values)) {
    auto kept = state.ghost.find(key);
    const Clock current = kept != state.ghost.end() ? kept->second.second : alive ? state.clockOf(key) : state.died;
    if (clock > current && clock > state.died) winners[key] = value;
  }
  if (winners.empty()) return true;
  if (!state.known) state.entity = entity.name();
  state.known = true;
  // Winners of a dead object wait as ghosts for a later insert; a held object may be released by
  // them.
  if (!alive || held) {  // kept until the object is (re)inserted, or let go by its parent's deletion
    for (const auto& [key, value] : winners) state.ghost[key] = {value, clock};
    if (held) return release(entity, gid, state);
    return db_.saveObjectState(id, state);
  }
  for (const auto& [key, value] : winners) state.clocks[key] = clock;
  // Linked now to a parent that was deleted after this change: held back, as it would have been had
  // the deletion arrived after this change.
  if (!cascadeDeath(entity, winners, [&](const std::string&) { return clock; }).isNone()) {
    // The current values come from the first row only, and are kept with their own clocks before
    // the winners overwrite them.
    if (!state.rows.empty())
      if (std::optional<Row> row = db_.rows().readRow(root, state.rows.front()))
        for (const auto& [key, value] : exchangedRowValues(*row, gid)) state.ghost[key] = {value, state.clockOf(key)};
    for (const auto& [key, value] : winners) state.ghost[key] = {value, clock};
    state.clocks.clear();
    if (!db_.saveObjectState(id, state)) return false;
    for (std::int64_t pk : state.rows)
      if (!removeRow(root, pk)) return false;
    return true;
  }
  if (!db_.saveObjectState(id, state)) return false;
  // Records with nothing derived, no per-machine key and no relationship in the change are written
  // as they come (the common case: notes and styles of highlights).
  const Entity* known = db_.model().entity(state.entity);
  const bool direct = known && isPlain(root);
  for (std::int64_t pk : state.rows)
    if (!(direct ? writeValuesDirectly(*known, pk, gid, winners) : writeValues(root, pk, gid, winners)))
      return false;
  return true;
}

// Tries to bring a held object back. Values come from the ghost, each key's link clock from its
// ghost entry or the birth.
bool ObjectMerger::release(const Entity& entity, const std::string& gid, ObjectState& state) {
  const Entity& root = *entity.root();
  const ObjectIdentity id{root.name(), gid};
  base::Dictionary values;
  for (const auto& [key, entry] : state.ghost) values[key] = entry.first;
  auto clockOfValue = [&](const std::string& key) { return state.ghost.count(key) ? state.ghost[key].second : state.born; };
  // Still linked to a parent deleted after the link: only the updated ghost is saved.
  if (!cascadeDeath(entity, values, clockOfValue).isNone()) return db_.saveObjectState(id, state);
  // Linked to a living parent now: the record comes back with every value it held.
  state.clocks.clear();
  for (const auto& [key, entry] : state.ghost)
    if (entry.second != state.born) state.clocks[key] = entry.second;
  state.ghost.clear();
  if (!db_.saveObjectState(id, state)) return false;
  const Entity* known = db_.model().entity(state.entity);
  // A row is created only when none exists; existing rows are left as they are.
  return state.rows.empty() ? createRow(known ? *known : entity, gid, values) : true;
}

// Applies only if later than the recorded death. Children are cascaded first, even when the object
// was already dead here.
bool ObjectMerger::applyDelete(const Change& change, const Entity& entity, const Clock& clock) {
  const Entity& root = *entity.root();
  const std::string& gid = change.globalIdentifier;
  const ObjectIdentity id{root.name(), gid};
  ObjectState state = db_.objectState(id);
  if (clock <= state.died) return true;
  const bool wasAlive = state.alive();
  if (!state.known) state.entity = entity.name();
  state.known = true;
  state.died = clock;
  const Entity* known = db_.model().entity(state.entity);
  if (!cascadeToChildren(known ? *known : entity, gid, clock)) return false;
  if (wasAlive && !state.alive()) {
    for (std::int64_t pk : state.rows) {
      // Values written later than the deletion outlive it, for an insert that comes back in between.
      if (std::optional<Row> row = db_.rows().readRow(root, pk)) {
        // Row values of keys written after the deletion survive as ghosts, for an insert that
        // arrives between them.
        base::Dictionary values = exchangedRowValues(*row, gid);
        for (const auto& [key, c] : state.clocks)
          if (c > clock && values.count(key)) state.ghost[key] = {values[key], c};
      }
      if (!removeRow(root, pk)) return false;
    }
    state.clocks.clear();
    if (!db_.removePendingLinksOf(id)) return false;  // its relationships go with it
  }
  // Ghosts no later than the death are dropped. Example: with death 10, a ghost at 8 goes and one
  // at 11 stays.
  std::erase_if(state.ghost, [&](const auto& e) { return e.second.second <= state.died; });
  return db_.saveObjectState(id, state);
}

// Collects cascading to-many relationships from the whole hierarchy. Children are found both
// through rows referencing the object's rows and through pending links that name it.
bool ObjectMerger::cascadeToChildren(const Entity& entity, const std::string& gid, const Clock& clock) {
  // Every entity of the hierarchy: the object may be known here by a more general entity than it has.
  const Entity& root = *entity.root();
  std::set<const Relationship*> cascading;
  for (const Entity* e : root.selfAndSubentities())
    for (const Relationship* r : e->relationships())
      if (r->toMany && r->deleteRule == store::DeleteRule::Cascade) cascading.insert(r);
  for (const Relationship* r : cascading) {
    const Relationship& inverse = *r->inverse;
    const std::string childRoot = r->destination->root()->name();
    std::set<std::string> children;
    for (std::int64_t pk : db_.rowsOf({root.name(), gid}))
      for (std::int64_t child : db_.rowsReferencing(inverse, pk))
        if (auto id = db_.identifierOfRow(childRoot, child)) children.insert(*id);
    for (const PendingLink& link : db_.pendingLinksTo({root.name(), gid}))
      if (link.from.root == childRoot && link.key == inverse.name) children.insert(link.from.globalIdentifier);
    for (const std::string& child : children) {
      ObjectState childState = db_.objectState({childRoot, child});
      // Linked to it after the deletion, held back already, or gone: nothing to do.
      if (!childState.alive() || !childState.ghost.empty() || !(childState.clockOf(inverse.name) < clock)) continue;
      // Held back with its values: a later change may link it to a living parent again.
      if (!childState.rows.empty())
        if (std::optional<Row> row = db_.rows().readRow(*r->destination->root(), childState.rows.front()))
          for (const auto& [key, value] : exchangedRowValues(*row, child)) childState.ghost[key] = {value, childState.clockOf(key)};
      // A child with no row leaves nothing to hold, so its state is not changed.
      if (childState.ghost.empty()) continue;  // no row here to hold (a local insert decides)
      childState.clocks.clear();
      if (!db_.saveObjectState({childRoot, child}, childState)) return false;
      for (std::int64_t pk : childState.rows)
        if (!removeRow(*r->destination->root(), pk)) return false;
    }
  }
  return true;
}

// Columns are sized to the whole hierarchy and start from attribute defaults. Values are written
// with `inserting` set, so the new row is reported as inserted but not also as updated.
bool ObjectMerger::createRow(const Entity& entity, const std::string& gid, const base::Dictionary& values) {
  std::vector<base::Value> columns(entity.hierarchy().columns.size());
  for (const Attribute* a : entity.attributes())
    if (!a->defaultValue.isNull()) columns[a->column] = a->defaultValue;
  std::optional<std::int64_t> pk = db_.rows().insertRow(entity, columns);
  if (!pk || !db_.mapRow({entity.root()->name(), gid}, *pk)) return false;
  results_.inserted.push_back(objectID(entity, *pk));
  return writeValues(*entity.root(), *pk, gid, values, true) && resolveLinksTo(*entity.root(), gid);
}

// Picks the first row of the identifier whose entity is a kind of the relationship's destination.
// Results are cached per destination and identifier until rows go away.
std::optional<std::int64_t> ObjectMerger::resolveTarget(const Relationship& relationship, const std::string& gid) {
  auto key = std::make_pair(relationship.destination, gid);
  if (auto it = targets_.find(key); it != targets_.end()) return it->second;
  const Entity& root = *relationship.destination->root();
  for (std::int64_t pk : db_.rowsOf({root.name(), gid}))
    if (std::optional<Row> row = db_.rows().readRow(root, pk); row && row->entity->isKindOf(relationship.destination)) {
      targets_[key] = pk;
      return pk;
    }
  return std::nullopt;
}

// Writes attributes only, with no machine-key or derived handling. Any key that is not an
// attribute sends the whole dictionary through `writeValues`.
bool ObjectMerger::writeValuesDirectly(const Entity& entity, std::int64_t pk, const std::string& gid, const base::Dictionary& values) {
  std::vector<int> columns;
  std::vector<base::Value> written;
  for (const auto& [key, value] : values) {
    const Attribute* a = entity.attribute(key);
    if (!a) return writeValues(*entity.root(), pk, gid, values);
    columns.push_back(a->column);
    written.push_back(value);
  }
  if (columns.empty()) return true;
  if (!db_.rows().updateRow(entity, pk, columns, written)) return false;
  // An update that changed no row means the row is gone, so its mapping is dropped.
  if (db_.db().changes() == 0) return forgetRow(*entity.root(), pk);  // the row went meanwhile
  results_.updated.push_back(objectID(entity, pk));
  return true;
}

// Only columns whose value actually changes are written. When the row is missing, its mapping is
// forgotten and the call succeeds.
bool ObjectMerger::writeValues(const Entity& root, std::int64_t pk, const std::string& gid, const base::Dictionary& values,
                               bool inserting) {
  std::optional<Row> row = db_.rows().readRow(root, pk);
  if (!row) return forgetRow(root, pk);  // the row went meanwhile
  const Entity& entity = *row->entity;
  std::vector<int> columns;
  std::vector<base::Value> written;
  // A column set twice keeps one slot with the last value.
  auto set = [&](int column, base::Value value) {
    if (row->columns[column] == value) return;
    row->columns[column] = value;
    auto it = std::find(columns.begin(), columns.end(), column);
    if (it != columns.end()) {
      written[it - columns.begin()] = std::move(value);
      return;
    }
    columns.push_back(column);
    written.push_back(std::move(value));
  };
  std::vector<const Attribute*> attributes;
  for (const auto& [key, value] : values) {
    if (const Attribute* a = entity.attribute(key)) {
      if (a->sync == SyncRole::Derived) continue;
      // A per-machine key is kept if its current value is in use here, and an incoming value
      // already held by another row is skipped.
      if (a->sync == SyncRole::MachineKey) {
        const base::Value& current = row->columns[a->column];
        if (!current.isNull() && machineKeyInUse_ && machineKeyInUse_(entity, key, current)) continue;
        if (!value.isNull() && db_.valueTakenByAnotherRow(root, key, value, pk)) continue;
      }
      set(a->column, value);
      attributes.push_back(a);
    } else if (const Relationship* r = entity.relationship(key); r && !r->toMany) {
      PendingLink link{{root.name(), gid}, key};
      base::Value column;
      if (value.string()) {
        if (std::optional<std::int64_t> target = resolveTarget(*r, *value.string())) {
          column = base::Value(*target);
          if (!db_.removePendingLink(link)) return false;
        } else if (!db_.setPendingLink(link, {r->destination->root()->name(), *value.string()})) {
          return false;
        }
      } else if (!db_.removePendingLink(link)) {
        return false;
      }
      set(r->column, std::move(column));
    }
  }
  // Derived attributes come from the record class itself, as they do for a local change.
  if (!attributes.empty() && hasDerived(entity)) {
    store::ManagedObjectPtr detached = store::makeDetachedObject(db_.sharedModel(), entity, row->columns);
    for (const Attribute* a : attributes) {
      try {
        detached->setValueForKey(a->name, row->columns[a->column]);
      } catch (const base::Exception&) {
        // a value the record class refuses leaves its derived values as they were
      }
    }
    for (const Attribute* d : entity.attributes())
      if (d->sync == SyncRole::Derived) set(d->column, detached->valueForKey(d->name));
  }
  if (columns.empty()) return true;
  if (!db_.rows().updateRow(entity, pk, columns, written)) return false;
  if (!inserting) results_.updated.push_back(objectID(entity, pk));
  return true;
}

// Clears the whole target cache, since the forgotten row may have been a cached target.
bool ObjectMerger::forgetRow(const Entity& root, std::int64_t pk) {
  targets_.clear();
  return db_.unmapRow(root.name(), pk);
}

// Children that stay have the inverse column emptied and, when this row has an identifier, get a
// pending link to it, so `resolveLinksTo` can restore the link if the object comes back.
bool ObjectMerger::removeRow(const Entity& root, std::int64_t pk) {
  std::optional<Row> row = db_.rows().readRow(root, pk);
  if (!row) return forgetRow(root, pk);
  const std::string gid = db_.identifierOfRow(root.name(), pk).value_or("");
  // Children that stay lose the relationship until the object comes back.
  for (const Relationship* r : row->entity->relationships()) {
    if (!r->toMany) continue;
    const Relationship& inverse = *r->inverse;
    const Entity& childRoot = *r->destination->root();
    for (std::int64_t child : db_.rowsReferencing(inverse, pk)) {
      if (!db_.rows().updateRow(childRoot, child, {inverse.column}, {base::Value()})) return false;
      std::optional<std::string> childGid = db_.identifierOfRow(childRoot.name(), child);
      if (childGid && !gid.empty() && !db_.setPendingLink({{childRoot.name(), *childGid}, inverse.name}, {root.name(), gid}))
        return false;
      results_.updated.push_back(objectID(*r->destination, child));
    }
  }
  if (!db_.rows().deleteRow(root, pk) || !db_.unmapRow(root.name(), pk)) return false;
  targets_.clear();
  results_.deleted.push_back(objectID(*row->entity, pk));
  // A detached copy of the removed row's columns is reported along with its ID.
  results_.deletedObjects.push_back(store::makeDetachedObject(db_.sharedModel(), *row->entity, row->columns, storeIdentifier_, pk));
  return true;
}

// Merges rows that share one identifier. The survivor is the row whose per-machine key is in use,
// or else the first row. Other rows' children move to the survivor if it fits the inverse
// relationship; if not, they get an empty column and a pending link. The other rows are then
// deleted.
bool ObjectMerger::foldRows(const Entity& root, const std::string& gid) {
  std::vector<std::int64_t> rows = db_.rowsOf({root.name(), gid});
  if (rows.size() < 2) return true;
  std::vector<std::int64_t> inUse;
  for (std::int64_t pk : rows) {
    std::optional<Row> row = db_.rows().readRow(root, pk);
    if (!row) continue;
    for (const Attribute* a : row->entity->attributes())
      if (a->sync == SyncRole::MachineKey && !row->columns[a->column].isNull() && machineKeyInUse_ &&
          machineKeyInUse_(*row->entity, a->name, row->columns[a->column])) {
        inUse.push_back(pk);
        break;
      }
  }
  // Two or more rows with keys in use all stay.
  if (inUse.size() >= 2) return true;  // two records with present files stay two records
  const std::int64_t survivor = inUse.empty() ? rows.front() : inUse.front();
  std::optional<Row> kept = db_.rows().readRow(root, survivor);
  if (!kept) return true;
  for (std::int64_t pk : rows) {
    if (pk == survivor) continue;
    std::optional<Row> row = db_.rows().readRow(root, pk);
    if (!row) continue;
    for (const Relationship* r : row->entity->relationships()) {
      if (!r->toMany) continue;
      const Relationship& inverse = *r->inverse;
      const Entity& childRoot = *r->destination->root();
      const bool fits = kept->entity->isKindOf(inverse.destination);
      for (std::int64_t child : db_.rowsReferencing(inverse, pk)) {
        base::Value target = fits ? base::Value(survivor) : base::Value();
        if (!db_.rows().updateRow(childRoot, child, {inverse.column}, {target})) return false;
        if (!fits)
          if (auto childGid = db_.identifierOfRow(childRoot.name(), child))
            if (!db_.setPendingLink({{childRoot.name(), *childGid}, inverse.name}, {root.name(), gid})) return false;
        results_.updated.push_back(objectID(*r->destination, child));
      }
    }
    if (!db_.rows().deleteRow(root, pk) || !db_.unmapRow(root.name(), pk)) return false;
    results_.deleted.push_back(objectID(*row->entity, pk));
  }
  targets_.clear();
  return true;
}

// Each row of a linking object is pointed at the resolved target and its link removed; a link
// whose target has no fitting row stays pending.
bool ObjectMerger::resolveLinksTo(const Entity& root, const std::string& gid) {
  for (const PendingLink& link : db_.pendingLinksTo({root.name(), gid})) {
    const Entity* childRoot = db_.model().entity(link.from.root);
    if (!childRoot) continue;
    for (std::int64_t child : db_.rowsOf(link.from)) {
      std::optional<Row> row = db_.rows().readRow(*childRoot, child);
      const Relationship* r = row ? row->entity->relationship(link.key) : nullptr;
      if (!r || r->toMany) continue;
      std::optional<std::int64_t> target = resolveTarget(*r, gid);
      if (!target) continue;
      if (!db_.rows().updateRow(*row->entity, child, {r->column}, {base::Value(*target)})) return false;
      if (!db_.removePendingLink(link)) return false;
      results_.updated.push_back(objectID(*row->entity, child));
    }
  }
  return true;
}

// Uses the first Distinct attribute found in the hierarchy. Each row read from `ordinalRows` must
// be above the one before it, and ties or drops are raised. Example: values 1, 3, 3, 4 become 1,
// 3, 4, 5.
bool ObjectMerger::keepOrdinalsDistinct(const Entity& root, double now) {
  // Renumbered values are local changes, journaled as a save's are, and stamped then: every machine
  // that sees the same duplicates makes the same renumbering.
  const Attribute* ordinal = nullptr;
  const Entity* owner = nullptr;
  for (const Entity* e : root.selfAndSubentities())
    for (const Attribute* a : e->attributes())
      if (a->sync == SyncRole::Distinct && !ordinal) {
        ordinal = a;
        owner = e;
      }
  if (!ordinal) return true;
  struct Renumbered {
    std::int64_t pk;
    const Entity* entity;
    std::string gid;
    std::int64_t value;
  };
  std::vector<Renumbered> renumbered;
  std::optional<std::int64_t> previous;
  for (const OrdinalRow& row : db_.ordinalRows(*owner, *ordinal)) {
    std::int64_t value = row.value;
    if (previous && value <= *previous) {
      value = *previous + 1;
      renumbered.push_back({row.primaryKey, row.entity, row.globalIdentifier, value});
    }
    previous = value;
  }
  // Each renumbered value is journaled as a local update, so it is exported like a save; an empty
  // identifier is left out of the entry.
  std::vector<store::JournalEntry> entries;
  for (const Renumbered& r : renumbered) {
    base::Value value(r.value);
    if (!db_.rows().updateRow(*r.entity, r.pk, {ordinal->column}, {value})) return false;
    results_.updated.push_back(objectID(*r.entity, r.pk));
    store::JournalEntry entry;
    entry.entity = r.entity->name();
    if (!r.gid.empty()) entry.globalIdentifier = r.gid;
    entry.primaryKey = r.pk;
    entry.change = store::kJournalUpdate;
    entry.keys = {ordinal->name};
    entry.values = {{ordinal->name, value}};
    entry.date = now;
    entries.push_back(std::move(entry));
  }
  return store::appendJournalEntries(db_.db(), std::move(entries));
}

// Gives every non-derived attribute and each to-one relationship. A relationship reads as its
// target's identifier, or else the pending link's target when the column is empty, or else none.
base::Dictionary ObjectMerger::exchangedRowValues(const Row& row, const std::string& gid) {
  base::Dictionary out;
  for (const Attribute* a : row.entity->attributes())
    if (a->sync != SyncRole::Derived) out[a->name] = row.columns[a->column];
  for (const Relationship* r : row.entity->relationships()) {
    if (r->toMany) continue;
    base::Value identifier;
    if (std::optional<std::int64_t> target = row.columns[r->column].integer()) {
      if (auto id = db_.identifierOfRow(r->destination->root()->name(), *target)) identifier = *id;
    } else if (auto pending = db_.pendingLinkTarget({{row.entity->root()->name(), gid}, r->name})) {
      identifier = pending->globalIdentifier;
    }
    out[r->name] = identifier;
  }
  return out;
}

}  // namespace cloud
