#include "platform/cloud/local_changes.h"

#include "platform/store/journal.h"

namespace cloud {

using store::Entity;

namespace {

// Every exchanged key of an insert: the ones it did not name read as none.
base::Dictionary completeValues(const Entity& entity, const base::Dictionary& values) {
  base::Dictionary out = exchangedValues(entity, values);
  for (const store::Attribute* a : entity.attributes())
    if (a->sync != store::SyncRole::Derived) out.try_emplace(a->name);
  for (const store::Relationship* r : entity.relationships())
    if (!r->toMany) out.try_emplace(r->name);
  return out;
}

class Translation {
 public:
  Translation(SyncDatabase& db, ObjectMerger& merger) : db_(db), merger_(merger) {}

  // Applies and queues what one entry stands for.
  bool takeIn(const store::JournalEntry& entry, const Entity& entity) {
    const Entity& root = *entity.root();
    const std::int64_t pk = entry.primaryKey;
    const std::optional<std::string> mapped = db_.identifierOfRow(root.name(), pk);
    stamp_ = entry.stamp;
    if (entry.change == store::kJournalDelete) {
      if (!mapped) return true;  // never reached sync
      if (!lastHolder({root.name(), *mapped}, pk)) return unmap(root, pk);
      // The row is gone; its mapping still finds the children the deletion holds back.
      return send(Change::Kind::Delete, entity.name(), *mapped, {}) && unmap(root, pk);
    }
    std::optional<store::Row> row = db_.rows().readRow(root, pk);
    if (!row) return true;  // gone since: its deletion follows, or it was saved after it went elsewhere
    const std::optional<std::string>& identity = entry.globalIdentifier;
    const std::string& name = row->entity->name();
    if (mapped && mapped == identity) {
      if (entry.change == store::kJournalInsert) return send(Change::Kind::Insert, name, *identity, completeValues(*row->entity, entry.values));
      base::Dictionary values = exchangedValues(*row->entity, entry.values);
      return values.empty() || send(Change::Kind::Update, name, *identity, std::move(values));
    }
    if (mapped) return changeIdentity(*row, *mapped, identity);
    if (!identity) return true;  // a record without an identity does not sync
    if (!map(root, pk, *identity)) return false;
    return send(Change::Kind::Insert, name, *identity,
                entry.change == store::kJournalInsert ? completeValues(*row->entity, entry.values)
                                                      : merger_.exchangedRowValues(*row, *identity));
  }

 private:
  // The record takes another identity (or none): what belongs to it moves along, the old identity
  // goes unless another local record holds it, and the record goes in whole under the new one.
  bool changeIdentity(const store::Row& row, const std::string& previous, const std::optional<std::string>& identity) {
    const Entity& root = *row.entity->root();
    const base::Dictionary values = merger_.exchangedRowValues(row, previous);
    if (!unmap(root, row.primaryKey) || (identity && !map(root, row.primaryKey, *identity))) return false;
    for (const store::Relationship* r : row.entity->relationships()) {
      if (!r->toMany) continue;
      const Entity& childRoot = *r->destination->root();
      for (std::int64_t child : db_.rowsReferencing(*r->inverse, row.primaryKey)) {
        std::optional<std::string> childIdentity = db_.identifierOfRow(childRoot.name(), child);
        std::optional<store::Row> childRow = childIdentity ? db_.rows().readRow(childRoot, child) : std::nullopt;
        if (childRow && !send(Change::Kind::Update, childRow->entity->name(), *childIdentity,
                              {{r->inverse->name, identity ? base::Value(*identity) : base::Value()}}))
          return false;
      }
    }
    if (db_.rowsOf({root.name(), previous}).empty() && !send(Change::Kind::Delete, row.entity->name(), previous, {})) return false;
    return !identity || send(Change::Kind::Insert, row.entity->name(), *identity, values);
  }

  bool map(const Entity& root, std::int64_t pk, const std::string& identity) {
    merger_.mappingsChanged();
    return db_.mapRow({root.name(), identity}, pk);
  }

  bool unmap(const Entity& root, std::int64_t pk) {
    merger_.mappingsChanged();
    return db_.unmapRow(root.name(), pk);
  }

  bool lastHolder(const ObjectIdentity& object, std::int64_t pk) {
    for (std::int64_t other : db_.rowsOf(object))
      if (other != pk) return false;
    return true;
  }

  bool send(Change::Kind kind, const std::string& entity, const std::string& identifier, base::Dictionary values) {
    const Change change{kind, entity, identifier, std::move(values), stamp_};
    return merger_.apply(change) && db_.appendOutgoing(change);
  }

  SyncDatabase& db_;
  ObjectMerger& merger_;
  Clock stamp_;
};

}  // namespace

bool takeInLocalChanges(SyncDatabase& db, ObjectMerger& merger, const std::string& machine) {
  std::optional<std::vector<store::JournalEntry>> entries = store::journalEntriesAfter(db.db(), db.model(), 0);
  if (!entries) return false;
  if (entries->empty()) return true;
  std::optional<Clock> clock = store::journalClock(db.db());
  if (!clock) return false;
  Translation translation(db, merger);
  for (store::JournalEntry& entry : *entries) {
    const Entity* entity = db.model().entity(entry.entity);
    if (entry.origin || !entity) continue;  // written by an older version for a change from elsewhere
    if (entry.stamp.isNone()) entry.stamp.counter = ++clock->counter;
    if (entry.stamp.machine.empty()) entry.stamp.machine = machine;
    if (!translation.takeIn(entry, *entity)) return false;
  }
  return store::raiseJournalClock(db.db(), clock->counter) && store::removeJournalEntriesThrough(db.db(), entries->back().sequence);
}

}  // namespace cloud
