#include "platform/cloud/local_export.h"

#include <map>
#include <set>

#include "platform/store/journal.h"

namespace cloud {

using store::Entity;

namespace {

struct Entry {
  const Entity* entity = nullptr;
  std::int64_t primaryKey = 0;
  std::optional<std::string> previous;  // the identifier the row held in the set before these entries
  std::optional<std::string> identifier;
  std::string change;
  base::Dictionary values;
};

// Every exchanged key of an insert: the ones it did not name read as none.
base::Dictionary completeValues(const Entity& entity, const base::Dictionary& values) {
  base::Dictionary out = exchangedValues(entity, values);
  for (const store::Attribute* a : entity.attributes())
    if (a->sync != store::SyncRole::Derived) out.try_emplace(a->name);
  for (const store::Relationship* r : entity.relationships())
    if (!r->toMany) out.try_emplace(r->name);
  return out;
}

}  // namespace

std::optional<LocalExport> collectLocalChanges(SyncDatabase& db, ObjectMerger& merger, std::int64_t exportMark) {
  auto entries = store::journalEntriesAfter(db.db(), db.model(), exportMark);
  if (!entries) return std::nullopt;
  LocalExport out;
  out.lastSequence = exportMark;
  std::vector<Entry> rows;
  std::map<std::pair<const Entity*, std::int64_t>, std::size_t> index;
  for (store::JournalEntry& e : *entries) {
    out.lastSequence = e.sequence;
    const Entity* entity = e.origin ? nullptr : db.model().entity(e.entity);
    if (!entity) continue;
    auto key = std::make_pair(entity->root(), e.primaryKey);
    auto it = index.find(key);
    if (it == index.end()) {
      index[key] = rows.size();
      rows.push_back(Entry{entity, e.primaryKey, db.identifierOfRow(entity->root()->name(), e.primaryKey), e.globalIdentifier,
                           e.change, std::move(e.values)});
      continue;
    }
    Entry& row = rows[it->second];
    row.entity = entity;
    row.identifier = e.globalIdentifier;
    if (e.change == store::kJournalUpdate && row.change != store::kJournalDelete) {
      for (auto& [k, v] : e.values) row.values[k] = std::move(v);
    } else {
      row.change = e.change;
      row.values = std::move(e.values);
    }
  }

  // Identities as they are after this export: a row whose identifier changes in it is named by the new one.
  std::map<std::pair<const Entity*, std::int64_t>, std::string> identities;
  for (const Entry& row : rows)
    if (row.identifier && row.change != store::kJournalDelete) identities[{row.entity->root(), row.primaryKey}] = *row.identifier;
  auto identityOf = [&](const Entity& root, std::int64_t pk) -> std::optional<std::string> {
    if (auto it = identities.find({&root, pk}); it != identities.end()) return it->second;
    return db.identifierOfRow(root.name(), pk);
  };

  // The journal names related records as they were named at each save; they are sent as the row
  // relates to them now, by their names after this export.
  auto related = [&](const Entry& row, base::Dictionary values) {
    std::optional<Row> current;
    for (auto& [key, value] : values) {
      const store::Relationship* r = row.entity->relationship(key);
      if (!r || r->toMany) continue;
      if (!current && !(current = db.readRow(*row.entity->root(), row.primaryKey))) return values;
      std::optional<std::int64_t> target = current->columns[r->column].integer();
      std::optional<std::string> id = target ? identityOf(*r->destination->root(), *target) : std::nullopt;
      value = id ? base::Value(*id) : base::Value();
    }
    return values;
  };

  std::set<std::pair<const Entity*, std::int64_t>> leaving;  // rows whose identifier leaves them in this export
  for (const Entry& row : rows)
    if (row.previous && (row.change == store::kJournalDelete || row.identifier != row.previous))
      leaving.insert({row.entity->root(), row.primaryKey});
  auto lastHolder = [&](const Entity& root, const std::string& identifier) {
    for (std::int64_t pk : db.rowsOf(root.name(), identifier))
      if (!leaving.count({&root, pk})) return false;
    return true;
  };
  auto leave = [&](const Entry& row) {
    out.items.push_back({row.entity, row.primaryKey, row.previous, std::nullopt});
    if (lastHolder(*row.entity->root(), *row.previous))
      out.changes.push_back(Change{Change::Kind::Delete, row.entity->name(), *row.previous, {}});
  };

  for (Entry& row : rows) {
    if (row.change == store::kJournalDelete) {
      // A record that never reached the set leaves nothing to delete there. One whose row lost its
      // identifier (a machine that started again) still stands for an object the set holds alive.
      if (!row.previous && row.identifier && db.objectState(row.entity->root()->name(), *row.identifier).alive())
        row.previous = row.identifier;
      if (row.previous) leave(row);
      continue;
    }
    if (!row.identifier) {
      if (row.previous) leave(row);
      continue;
    }
    if (row.change == store::kJournalUpdate && row.previous == row.identifier &&
        db.objectState(row.entity->root()->name(), *row.identifier).alive()) {
      base::Dictionary values = related(row, exchangedValues(*row.entity, row.values));
      if (!values.empty()) out.changes.push_back(Change{Change::Kind::Update, row.entity->name(), *row.identifier, std::move(values)});
      continue;
    }
    // New here, or a new identity in place: the old one is deleted and the record goes in whole.
    base::Dictionary values;
    if (row.change == store::kJournalInsert) {
      values = related(row, completeValues(*row.entity, row.values));
    } else {
      std::optional<Row> current = db.readRow(*row.entity->root(), row.primaryKey);
      if (!current) continue;
      values = merger.exchangedRowValues(*current, row.previous ? *row.previous : *row.identifier);
      for (const store::Relationship* r : current->entity->relationships())
        if (std::optional<std::int64_t> target = r->toMany ? std::nullopt : current->columns[r->column].integer())
          if (auto id = identityOf(*r->destination->root(), *target)) values[r->name] = *id;
    }
    if (row.previous) {
      // The records that belong to it move to the new identity first, so that deleting the old one
      // takes none of them along; the old one goes before the new one takes its file name.
      for (const store::Relationship* r : row.entity->relationships()) {
        if (!r->toMany) continue;
        for (std::int64_t child : db.rowsReferencing(*r->inverse, row.primaryKey)) {
          std::optional<Row> childRow = db.readRow(*r->destination->root(), child);
          if (auto id = identityOf(*r->destination->root(), child); id && childRow)
            out.changes.push_back(Change{Change::Kind::Update, childRow->entity->name(), *id, {{r->inverse->name, *row.identifier}}});
        }
      }
      leave(row);
    }
    out.items.push_back({row.entity, row.primaryKey, std::nullopt, row.identifier});
    out.changes.push_back(Change{Change::Kind::Insert, row.entity->name(), *row.identifier, std::move(values)});
  }
  // A record deleted and made again before this export: the insert alone says it all (the changes of
  // one export share a clock, so a deletion beside it would win).
  std::set<std::pair<const Entity*, std::string>> inserted;
  for (const Change& change : out.changes)
    if (change.kind == Change::Kind::Insert) inserted.insert({db.model().entity(change.entity)->root(), change.globalIdentifier});
  std::erase_if(out.changes, [&](const Change& change) {
    return change.kind == Change::Kind::Delete && inserted.count({db.model().entity(change.entity)->root(), change.globalIdentifier});
  });
  return out;
}

bool recordLocalExport(SyncDatabase& db, ObjectMerger& merger, const LocalExport& exported, const Clock& clock) {
  for (const LocalExport::Item& item : exported.items)
    if (item.unmaps && !db.unmapRow(item.entity->root()->name(), item.primaryKey)) return false;
  for (const LocalExport::Item& item : exported.items)
    if (item.maps && !db.mapRow(item.entity->root()->name(), item.primaryKey, *item.maps)) return false;

  for (const Change& change : exported.changes) {
    const Entity* entity = db.model().entity(change.entity);
    const std::string root = entity->root()->name();
    ObjectState state = db.objectState(root, change.globalIdentifier);
    state.known = true;
    if (change.kind == Change::Kind::Update && state.alive()) {
      for (const auto& [key, value] : change.values) state.clocks[key] = clock;
    } else if (change.kind == Change::Kind::Delete) {
      state.died = clock;
      state.clocks.clear();
      state.ghost.clear();
    } else {  // an insert, or an update of an object that the set has not seen alive
      state.entity = change.entity;
      state.born = clock;
      state.clocks.clear();
      state.ghost.clear();
    }
    if (!db.saveObjectState(root, change.globalIdentifier, state)) return false;
    if (change.kind == Change::Kind::Delete && !db.removePendingLinksOf(root, change.globalIdentifier)) return false;
    // A relationship sent as naming a record that is not here waits for it, as a merged one does.
    for (const auto& [key, value] : change.values) {
      const store::Relationship* r = entity->relationship(key);
      if (!r) continue;
      PendingLink link{root, change.globalIdentifier, key};
      bool waits = false;
      if (value.string()) {
        waits = true;
        for (std::int64_t pk : db.rowsOf(root, change.globalIdentifier))
          if (std::optional<Row> row = db.readRow(*entity->root(), pk))
            if (auto target = row->columns[r->column].integer(); target && db.identifierOfRow(r->destination->root()->name(), *target) == *value.string())
              waits = false;
      }
      if (!(waits ? db.setPendingLink(link, r->destination->root()->name(), *value.string()) : db.removePendingLink(link))) return false;
    }
    if (change.kind == Change::Kind::Insert &&
        (!merger.resolveLinksTo(*entity->root(), change.globalIdentifier) || !merger.foldRows(*entity->root(), change.globalIdentifier)))
      return false;
  }
  return db.setMeta("exportMark", base::Value(static_cast<long long>(exported.lastSequence))) &&
         db.setMeta("lamport", base::Value(static_cast<long long>(std::max(db.metaInteger("lamport"), clock.counter)))) &&
         store::removeJournalEntriesThrough(db.db(), exported.lastSequence);
}

}  // namespace cloud
