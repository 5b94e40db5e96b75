#include "platform/cloud/replica.h"

#include <algorithm>
#include <chrono>

#include "platform/base/uuid.h"
#include "platform/cloud/cloud_file_system.h"
#include "platform/store/context.h"
#include "platform/store/journal.h"

namespace cloud {

namespace fs = std::filesystem;
using store::Entity;

namespace {

// The clock of records a machine that starts again from a baseline already had: lower than every
// clock a machine writes, so that what the set knows wins, and the mark of records the set no longer has.
const Clock kFloor{0, "0"};

base::Value integer(std::int64_t v) { return base::Value(static_cast<long long>(v)); }

std::map<std::string, std::int64_t> countsFromJSON(const std::string& text) {
  std::map<std::string, std::int64_t> out;
  if (auto json = base::Value::fromJSON(text); json && json->dictionary())
    for (const auto& [machine, count] : *json->dictionary()) out[machine] = count.integer().value_or(0);
  return out;
}

std::string countsToJSON(const std::map<std::string, std::int64_t>& counts) {
  base::Dictionary d;
  for (const auto& [machine, count] : counts) d[machine] = integer(count);
  return base::Value(d).toJSON();
}

base::Array uris(const std::vector<store::ObjectID>& ids) {
  base::Array out;
  for (const store::ObjectID& id : ids) out.emplace_back(id.URIRepresentation().absoluteString());
  return out;
}

}  // namespace

Replica::Replica(std::shared_ptr<const store::Model> model, fs::path storePath, fs::path setFolder, std::string ensembleIdentifier,
                 ReplicaHooks hooks, ReplicaSettings settings)
    : model_(std::move(model)),
      storePath_(std::move(storePath)),
      setFolder_(std::move(setFolder)),
      ensembleIdentifier_(std::move(ensembleIdentifier)),
      hooks_(std::move(hooks)),
      settings_(settings) {}

Replica::~Replica() = default;

double Replica::now() const {
  if (hooks_.wallClock) return hooks_.wallClock();
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

base::Error Replica::storeError() const {
  return cloudError(kCloudStoreFailure, "The library could not be updated for sync: " + (db_ ? db_->db().lastError() : std::string()));
}

std::optional<base::Error> Replica::open() {
  if (db_) return std::nullopt;
  std::string reason;
  db_ = SyncDatabase::open(storePath_, model_, &reason);
  if (db_) storeIdentifier_ = db_->storeIdentifier();
  if (!db_ || storeIdentifier_.empty()) {
    db_.reset();
    return cloudError(kCloudStoreFailure, "The library cannot be opened for sync: " + reason);
  }
  return std::nullopt;
}

void Replica::close() { db_.reset(); }

std::string Replica::machine() { return open() ? std::string() : db_->metaText("machine"); }

fs::path Replica::ownFolder() { return setFolder_ / db_->metaText("machine"); }

bool Replica::isAttached() {
  if (open()) return false;
  return db_->metaInteger("attached") == 1 && db_->metaText("storeIdentifier") == storeIdentifier_ &&
         db_->metaText("ensemble") == ensembleIdentifier_ && isMachineIdentifier(db_->metaText("machine"));
}

std::optional<base::Error> Replica::attach() {
  if (auto error = open()) return error;
  if (isAttached()) return std::nullopt;
  std::error_code ec;
  fs::create_directories(setFolder_, ec);
  if (ec) return cloudError(kCloudFileSystemFailure, "The sync set " + setFolder_.string() + " cannot be made: " + ec.message());
  return startAttachment(Start::Fresh);
}

void Replica::detach() {
  if (open()) return;
  if (db_->begin()) {
    if (db_->clearSyncState() && store::setJournalEnabled(db_->db(), false)) db_->commit();
    else db_->rollback();
  }
  close();
}

void Replica::post(MergeResults& results) {
  if (results.empty() || !hooks_.didSave) return;
  auto same = [](const store::ObjectID& a, const store::ObjectID& b) {
    return a.entity->root() == b.entity->root() && a.primaryKey == b.primaryKey;
  };
  auto dedupe = [&](std::vector<store::ObjectID>& ids, const std::vector<const std::vector<store::ObjectID>*>& excluded) {
    std::vector<store::ObjectID> kept;
    for (const store::ObjectID& id : ids) {
      bool skip = std::any_of(kept.begin(), kept.end(), [&](const store::ObjectID& k) { return same(k, id); });
      for (const auto* list : excluded)
        skip = skip || std::any_of(list->begin(), list->end(), [&](const store::ObjectID& k) { return same(k, id); });
      if (!skip) kept.push_back(id);
    }
    ids = std::move(kept);
  };
  dedupe(results.inserted, {&results.deleted});
  dedupe(results.updated, {&results.inserted, &results.deleted});
  auto changes = std::make_shared<store::ContextChanges>();
  changes->insertedIDs = results.inserted;
  changes->updatedIDs = results.updated;
  changes->deletedIDs = results.deleted;
  changes->deleted = results.deletedObjects;
  base::Dictionary userInfo{{store::kInsertedObjectsKey, uris(results.inserted)},
                            {store::kUpdatedObjectsKey, uris(results.updated)},
                            {store::kDeletedObjectsKey, uris(results.deleted)}};
  hooks_.didSave(base::Notification{store::kDidSaveNotification, this, std::move(userInfo), changes});
}

std::optional<base::Error> Replica::transaction(const std::function<bool(ObjectMerger&)>& work, bool protectLocal) {
  if (!db_->begin()) return storeError();
  MergeResults results;
  ObjectMerger merger(*db_, hooks_.machineKeyInUse, results, protectLocal ? localPending() : LocalPending(), storeIdentifier_);
  bool ok = work(merger);
  for (const Entity* root : std::set<const Entity*>(results.touchedRoots))
    ok = ok && merger.keepOrdinalsDistinct(*root, now());
  if (ok && hooks_.checkpoint) hooks_.checkpoint("merge.transaction");
  if (!ok || !db_->commit()) {
    base::Error error = storeError();
    db_->rollback();
    return error;
  }
  post(results);
  return std::nullopt;
}

const LocalPending& Replica::localPending() {
  // The export mark moves only when local changes were exported; then everything is read again.
  const std::int64_t mark = db_->metaInteger("exportMark");
  if (pendingMark_ != mark || pendingCursor_ < mark) {
    pending_ = LocalPending();
    pendingCursor_ = pendingMark_ = mark;
  }
  pendingCursor_ = addPendingLocalChanges(*db_, pendingCursor_, pending_);
  return pending_;
}

std::int64_t Replica::setLamport(const std::vector<MachineFolder>& machines) {
  std::int64_t clock = 0;
  for (const MachineFolder& m : machines) clock = std::max(clock, highestClock(m));
  return clock;
}

std::int64_t Replica::nextSequence(SyncFileKind kind) {
  const bool changes = kind == SyncFileKind::Changes;
  std::int64_t highest = db_->metaInteger(changes ? "changes" : "publication");
  for (const std::string& name : db_->writtenFiles())
    if (std::optional<SyncFileName> parsed = SyncFileName::parse(name); parsed && (parsed->kind == SyncFileKind::Changes) == changes)
      highest = std::max(highest, parsed->sequence);
  MachineFolder own = readMachineFolder(ownFolder(), db_->metaText("machine"));
  for (const std::vector<std::int64_t>* list : changes ? std::vector{&own.changes} : std::vector{&own.baselines, &own.states})
    if (!list->empty()) highest = std::max(highest, list->back());
  return highest + 1;
}

bool Replica::writeOwnFile(SyncFileKind kind, std::int64_t sequence, std::int64_t clock, const std::string& body) {
  // The name is recorded first: a file found in our folder that we never recorded was written by
  // someone else (a copy of this home), and a crash after the write must not look like that.
  const SyncFileName name{kind, sequence};
  if (!db_->begin()) return false;
  if (!db_->setFileWritten(name.name(), true) || !db_->commit()) {
    db_->rollback();
    return false;
  }
  std::error_code ec;
  if (writeSyncFile(ownFolder(), name, clock, body, ec)) return true;
  // Not written by us after all: a file of that name that is there belongs to another writer, and
  // the next pass tells it as such.
  if (db_->begin()) {
    if (db_->setFileWritten(name.name(), false)) db_->commit();
    else db_->rollback();
  }
  return false;
}

bool Replica::ownFolderIsOurs() {
  std::error_code ec;
  if (!fs::is_directory(ownFolder(), ec)) return false;
  std::set<std::string> written = db_->writtenFiles();
  for (const std::string& name : readMachineFolder(ownFolder(), db_->metaText("machine")).names)
    if (!written.count(name)) return false;
  return true;
}

bool Replica::isSilentForTooLong() {
  std::optional<double> published = db_->meta("lastPublished").real();
  return published && *published > 0 && now() - *published > settings_.silentMachineSeconds - settings_.selfSilenceMarginSeconds;
}

std::optional<base::Error> Replica::startAttachment(Start start) {
  const std::string machine = base::UUID().UUIDString();
  std::error_code ec;
  fs::create_directories(setFolder_ / machine, ec);
  if (ec) return cloudError(kCloudFileSystemFailure, "The sync set " + setFolder_.string() + " cannot be written: " + ec.message());
  const std::int64_t lamport = std::max(db_->metaInteger("lamport"), setLamport(readSetFolder(setFolder_)));
  const std::int64_t keptMark = db_->metaInteger("exportMark");

  // Journaling starts before the snapshot, so that no save falls between the two.
  if (!db_->begin()) return storeError();
  bool ok = db_->clearSyncState() && db_->setMeta("storeIdentifier", storeIdentifier_) &&
            db_->setMeta("ensemble", ensembleIdentifier_) && db_->setMeta("machine", machine) && db_->setMeta("attached", 0);
  if (start == Start::Fresh) ok = ok && store::setJournalEnabled(db_->db(), false) && store::setJournalEnabled(db_->db(), true);
  else ok = ok && store::setJournalEnabled(db_->db(), true) && db_->setMeta("exportMark", integer(keptMark));
  if (!ok || !db_->commit()) {
    base::Error error = storeError();
    db_->rollback();
    return error;
  }

  // The snapshot: every row, with the identity its record class gives it.
  struct Snapshot {
    Row row;
    std::string identifier;
  };
  std::vector<Snapshot> rows;
  std::int64_t mark = 0;
  if (!db_->db().exec("BEGIN")) return storeError();
  for (const auto& hierarchy : model_->hierarchies())
    for (std::int64_t pk : db_->allRows(*hierarchy->root))
      if (std::optional<Row> row = db_->readRow(*hierarchy->root, pk)) rows.push_back({std::move(*row), {}});
  if (store::sql::Statement last = db_->db().prepare("SELECT COALESCE(MAX(Z_PK), 0) FROM Z_JOURNAL"); last && last.step() == SQLITE_ROW)
    mark = last.integer(0);
  db_->db().exec("COMMIT");
  constexpr std::size_t kIdentityBatch = 1000;
  for (std::size_t i = 0; i < rows.size() && hooks_.globalIdentifiers; i += kIdentityBatch) {
    std::vector<store::ManagedObjectPtr> objects;
    for (std::size_t j = i; j < std::min(rows.size(), i + kIdentityBatch); ++j)
      objects.push_back(store::makeDetachedObject(model_, *rows[j].row.entity, rows[j].row.columns, storeIdentifier_, rows[j].row.primaryKey));
    std::vector<std::string> identifiers = hooks_.globalIdentifiers(objects);
    for (std::size_t j = 0; j < objects.size() && j < identifiers.size(); ++j) rows[i + j].identifier = identifiers[j];
  }
  std::erase_if(rows, [](const Snapshot& s) { return s.identifier.empty(); });
  std::map<std::pair<const Entity*, std::int64_t>, std::string> identity;
  for (const Snapshot& s : rows) identity[{s.row.entity->root(), s.row.primaryKey}] = s.identifier;

  const Clock clock = start == Start::Fresh ? Clock{lamport + 1, machine} : kFloor;
  std::int64_t sequences = 0;
  if (start == Start::Fresh) {
    // First attach: the whole store goes out, later than anything in the set, so that a library that
    // joins keeps what it has.
    std::vector<Change> changes;
    changes.reserve(rows.size());
    for (const Snapshot& s : rows) {
      base::Dictionary values;
      for (const store::Attribute* a : s.row.entity->attributes())
        if (a->sync != store::SyncRole::Derived) values[a->name] = s.row.columns[a->column];
      for (const store::Relationship* r : s.row.entity->relationships()) {
        if (r->toMany) continue;
        base::Value target;
        if (std::optional<std::int64_t> pk = s.row.columns[r->column].integer())
          if (auto it = identity.find({r->destination->root(), *pk}); it != identity.end()) target = it->second;
        values[r->name] = target;
      }
      changes.push_back(Change{Change::Kind::Insert, s.row.entity->name(), s.identifier, std::move(values)});
    }
    for (std::size_t i = 0; i < changes.size(); i += settings_.changesPerFile) {
      ChangeSet set{machine, ++sequences, clock.counter, {}};
      set.changes.assign(changes.begin() + i, changes.begin() + std::min(changes.size(), i + settings_.changesPerFile));
      if (!writeOwnFile(SyncFileKind::Changes, set.sequence, clock.counter, encodeChangeSet(set)))
        return cloudError(kCloudFileSystemFailure, "The sync set " + setFolder_.string() + " cannot be written.");
    }
    if (hooks_.checkpoint) hooks_.checkpoint("attach.written");
  }

  for (std::size_t i = 0; i < rows.size(); i += settings_.changesPerTransaction * 4) {
    auto error = transaction([&](ObjectMerger&) {
      for (std::size_t j = i; j < std::min(rows.size(), i + settings_.changesPerTransaction * 4); ++j) {
        const Entity& root = *rows[j].row.entity->root();
        ObjectState state = db_->objectState(root.name(), rows[j].identifier);
        state.known = true;
        state.entity = rows[j].row.entity->name();
        state.born = clock;
        if (!db_->mapRow(root.name(), rows[j].row.primaryKey, rows[j].identifier) ||
            !db_->saveObjectState(root.name(), rows[j].identifier, state))
          return false;
      }
      return true;
    }, false);
    if (error) return error;
  }
  return transaction([&](ObjectMerger& merger) {
    for (const Snapshot& s : rows)  // two local rows of one identity become one, as a merge does
      if (!merger.foldRows(*s.row.entity->root(), s.identifier)) return false;
    bool ok = db_->setMeta("lamport", integer(std::max(lamport, clock.counter))) && db_->setMeta("changes", integer(sequences)) &&
              db_->setMeta("exportMark", integer(start == Start::Fresh ? mark : keptMark)) &&
              db_->setMeta("sinceBaseline", integer(sequences)) && db_->setMeta("lastPublished", 0) &&
              db_->setMeta("attached", 1);
    for (std::int64_t seq = 1; ok && seq <= sequences; ++seq) ok = db_->markApplied(machine, seq);
    return ok && (start == Start::Rejoin || store::removeJournalEntriesThrough(db_->db(), mark));
  }, false);
}

std::optional<base::Error> Replica::merge() {
  if (auto error = open()) return error;
  if (!isAttached()) return cloudError(kCloudNotAttached, "The library is not attached to the sync set.");
  bool changed = false, rejoined = false;
  if (!ownFolderIsOurs()) {
    // Our folder holds files we did not write (a copy of this home writes there too) or is gone:
    // this store takes a new id and sends everything again.
    if (auto error = startAttachment(Start::Fresh)) return error;
    changed = true;
  } else if (isSilentForTooLong()) {
    // The others have left this machine out of their compaction: it starts again from what they know.
    if (auto error = startAttachment(Start::Rejoin)) return error;
    rejoined = changed = true;
  }
  if (auto error = exportLocal(&changed)) return error;
  if (auto error = importRemote(&changed)) return error;
  if (rejoined) {
    const LocalPending pending = localPending();
    auto error = transaction([&](ObjectMerger& merger) {
      for (const auto& [root, gid] : db_->allObjects()) {
        if (db_->objectState(root, gid).born != kFloor || pending.inserts.count({root, gid}) || pending.updates.count({root, gid}))
          continue;
        const Entity* entity = model_->entity(root);
        for (std::int64_t pk : db_->rowsOf(root, gid))
          if (!entity || !merger.removeRow(*entity, pk, "rejoin")) return false;
        if (!db_->removeObjectState(root, gid)) return false;
      }
      return true;
    }, false);
    if (error) return error;
  }
  if (auto error = exportLocal(&changed)) return error;  // what the merge decided locally (distinct ordinals)
  return compact(changed);
}

std::optional<base::Error> Replica::exportLocal(bool* changed) {
  const std::int64_t mark = db_->metaInteger("exportMark");
  MergeResults unused;
  ObjectMerger reader(*db_, hooks_.machineKeyInUse, unused, {}, storeIdentifier_);
  if (!db_->db().exec("BEGIN")) return storeError();
  std::optional<LocalExport> exported = collectLocalChanges(*db_, reader, mark);
  db_->db().exec("COMMIT");
  if (!exported) return storeError();
  if (exported->lastSequence == mark) return std::nullopt;

  const std::string machine = db_->metaText("machine");
  const Clock clock{db_->metaInteger("lamport") + 1, machine};
  const std::int64_t first = nextSequence(SyncFileKind::Changes);
  std::int64_t last = first - 1;
  for (std::size_t i = 0; i < exported->changes.size(); i += settings_.changesPerFile) {
    ChangeSet set{machine, ++last, clock.counter, {}};
    set.changes.assign(exported->changes.begin() + i,
                       exported->changes.begin() + std::min(exported->changes.size(), i + settings_.changesPerFile));
    if (!writeOwnFile(SyncFileKind::Changes, set.sequence, clock.counter, encodeChangeSet(set)))
      return cloudError(kCloudFileSystemFailure, "The sync set " + setFolder_.string() + " cannot be written.");
  }
  if (last >= first && hooks_.checkpoint) hooks_.checkpoint("export.written");
  if (last >= first) *changed = true;
  return transaction([&](ObjectMerger& merger) {
    bool ok = recordLocalExport(*db_, merger, *exported, clock);
    for (std::int64_t seq = first; ok && seq <= last; ++seq) ok = db_->markApplied(machine, seq);
    if (last >= first)
      ok = ok && db_->setMeta("changes", integer(last)) &&
           db_->setMeta("sinceBaseline", integer(db_->metaInteger("sinceBaseline") + (last - first + 1)));
    return ok;
  }, false);
}

std::optional<base::Error> Replica::applyBaselineIfNeeded(const std::vector<MachineFolder>& machines, bool* changed) {
  std::map<std::string, std::int64_t> marks = db_->watermarks();
  std::map<std::string, PeerState> states;
  bool gap = false;
  for (const MachineFolder& m : machines) {
    const std::int64_t known = marks.count(m.machine) ? marks[m.machine] : 0;
    std::optional<PeerState> state = latestState(m);
    if (state) states[m.machine] = *state;
    // Change sets this machine still lacks are no longer there: they were compacted into baselines.
    if ((!m.changes.empty() && m.changes.front() > known + 1) || (m.changes.empty() && state && state->changes > known)) gap = true;
  }
  if (!gap) return std::nullopt;
  const MachineFolder* best = nullptr;
  std::int64_t bestScore = -1;
  for (const MachineFolder& m : machines) {
    auto state = states.find(m.machine);
    if (state == states.end() || !state->second.baselineSequence ||
        !std::binary_search(m.baselines.begin(), m.baselines.end(), state->second.baselineSequence))
      continue;
    std::int64_t score = 0;
    bool raises = false;
    for (const auto& [machine, covered] : state->second.baselineCovers) {
      score += covered;
      raises = raises || covered > (marks.count(machine) ? marks[machine] : 0);
    }
    if (raises && score > bestScore) {
      best = &m;
      bestScore = score;
    }
  }
  if (!best) return std::nullopt;  // none has arrived yet
  std::optional<SyncFileContents> contents =
      readSyncFile(best->path(SyncFileKind::Baseline, states[best->machine].baselineSequence), SyncFileKind::Baseline);
  std::optional<Baseline> baseline = contents ? decodeBaseline(contents->body, *model_) : std::nullopt;
  if (!baseline || baseline->machine != best->machine) return std::nullopt;
  for (std::size_t i = 0; i < baseline->objects.size(); i += settings_.changesPerTransaction) {
    auto error = transaction([&](ObjectMerger& merger) {
      for (std::size_t j = i; j < std::min(baseline->objects.size(), i + settings_.changesPerTransaction); ++j)
        for (const auto& [change, clock] : changesRebuilding(baseline->objects[j]))
          if (!merger.apply(change, clock)) return false;
      return true;
    }, true);
    if (error) return error;
  }
  *changed = true;
  return transaction([&](ObjectMerger&) {
    bool ok = db_->setMeta("lamport", integer(std::max(db_->metaInteger("lamport"), baseline->lamport)));
    for (const auto& [machine, covered] : baseline->covers) ok = ok && db_->raiseWatermark(machine, covered);
    return ok;
  }, false);
}

std::optional<base::Error> Replica::importRemote(bool* changed) {
  const std::string self = db_->metaText("machine");
  std::vector<MachineFolder> machines = readSetFolder(setFolder_);
  std::erase_if(machines, [&](const MachineFolder& m) { return m.machine == self; });
  if (auto error = applyBaselineIfNeeded(machines, changed)) return error;
  for (const MachineFolder& m : machines) {
    for (std::int64_t seq : m.changes) {
      if (db_->isApplied(m.machine, seq)) continue;
      std::optional<SyncFileContents> contents = readSyncFile(m.path(SyncFileKind::Changes, seq), SyncFileKind::Changes);
      if (!contents) continue;  // still being copied in
      std::optional<ChangeSet> set = decodeChangeSet(contents->body, *model_);
      if (!set || set->machine != m.machine || set->sequence != seq) {
        // Complete but not a change set of this machine: passed over for good.
        if (auto error = transaction([&](ObjectMerger&) { return db_->markApplied(m.machine, seq); }, false)) return error;
        continue;
      }
      const Clock clock{set->clock, set->machine};
      const std::size_t count = set->changes.size(), step = settings_.changesPerTransaction;
      for (std::size_t i = 0; i == 0 || i < count; i += step) {
        const bool last = i + step >= count;
        auto error = transaction([&](ObjectMerger& merger) {
          for (std::size_t j = i; j < std::min(count, i + step); ++j)
            if (!merger.apply(set->changes[j], clock)) return false;
          return !last || (db_->markApplied(m.machine, seq) &&
                           db_->setMeta("lamport", integer(std::max(db_->metaInteger("lamport"), set->clock))) &&
                           db_->setMeta("sinceBaseline", integer(db_->metaInteger("sinceBaseline") + 1)));
        }, true);
        if (error) return error;
        if (hooks_.checkpoint) hooks_.checkpoint("merge.committed");
      }
      *changed = true;
    }
  }
  return std::nullopt;
}

bool Replica::writeBaseline() {
  const std::string machine = db_->metaText("machine");
  Baseline baseline{machine, db_->metaInteger("lamport"), db_->watermarks(), {}};
  baseline.covers[machine] = db_->metaInteger("changes");
  MergeResults unused;
  ObjectMerger reader(*db_, hooks_.machineKeyInUse, unused, {}, storeIdentifier_);
  if (!db_->db().exec("BEGIN")) return false;
  for (const auto& [root, gid] : db_->allObjects()) {
    ObjectState state = db_->objectState(root, gid);
    BaselineObject object{state.entity, gid, state.born, state.died, {}, {}, {}};
    if (state.alive() && !state.ghost.empty()) {  // held back by its parent's deletion: its values wait
      for (const auto& [key, entry] : state.ghost) {
        object.values[key] = entry.first;
        if (entry.second != state.born) object.clocks[key] = entry.second;
      }
    } else if (state.alive()) {
      const Entity* entity = model_->entity(root);
      std::optional<Row> row = entity && !state.rows.empty() ? db_->readRow(*entity, state.rows.front()) : std::nullopt;
      if (!row) continue;  // alive in the set, its row not yet here (a local change decides)
      object.entity = row->entity->name();
      object.values = reader.exchangedRowValues(*row, gid);
      for (const auto& [key, clock] : state.clocks)
        if (object.values.count(key)) object.clocks[key] = clock;
    } else {
      object.ghost = state.ghost;
    }
    if (object.entity.empty()) object.entity = root;
    baseline.objects.push_back(std::move(object));
  }
  db_->db().exec("COMMIT");
  const std::int64_t sequence = nextSequence(SyncFileKind::Baseline);
  if (!writeOwnFile(SyncFileKind::Baseline, sequence, baseline.lamport, encodeBaseline(baseline))) return false;
  return !transaction([&](ObjectMerger&) {
    return db_->setMeta("publication", integer(sequence)) && db_->setMeta("baselineSequence", integer(sequence)) &&
           db_->setMeta("baselineCovers", countsToJSON(baseline.covers)) && db_->setMeta("sinceBaseline", 0);
  }, false);
}

std::optional<base::Error> Replica::compact(bool changed) {
  const std::string self = db_->metaText("machine");
  const double t = now();
  auto fileFailure = [&] { return cloudError(kCloudFileSystemFailure, "The sync set " + setFolder_.string() + " cannot be written."); };
  bool wroteBaseline = false;
  if (db_->metaInteger("sinceBaseline") >= settings_.baselineInterval) {
    if (!writeBaseline()) return fileFailure();
    wroteBaseline = changed = true;
  }

  std::map<std::string, std::int64_t> marks = db_->watermarks();
  MachineFolder own = readMachineFolder(ownFolder(), self);
  const std::optional<double> published = db_->meta("lastPublished").real();
  if (changed || own.states.empty() || !published || t - *published >= settings_.statePublishSeconds) {
    PeerState state{self, t, db_->metaInteger("lamport"), db_->metaInteger("changes"), marks,
                    db_->metaInteger("baselineSequence"), countsFromJSON(db_->metaText("baselineCovers"))};
    state.applied[self] = state.changes;
    const std::int64_t sequence = nextSequence(SyncFileKind::State);
    if (!writeOwnFile(SyncFileKind::State, sequence, state.lamport, encodePeerState(state))) return fileFailure();
    if (auto error = transaction([&](ObjectMerger&) {
          return db_->setMeta("publication", integer(sequence)) && db_->setMeta("lastPublished", t);
        }, false))
      return error;
    own = readMachineFolder(ownFolder(), self);
  }

  // Only the newest state and baseline of ours stay.
  std::vector<std::string> removed;
  auto remove = [&](SyncFileKind kind, std::int64_t sequence) {
    std::error_code ec;
    fs::remove(own.path(kind, sequence), ec);
    removed.push_back(SyncFileName{kind, sequence}.name());
  };
  for (std::size_t i = 0; i + 1 < own.states.size(); ++i) remove(SyncFileKind::State, own.states[i]);
  for (std::int64_t sequence : own.baselines)
    if (sequence != db_->metaInteger("baselineSequence")) remove(SyncFileKind::Baseline, sequence);

  // Our change sets that every active machine's baseline covers are no longer needed by anyone: a
  // machine that lacks them starts from a baseline. Machines silent for long are left out.
  std::map<std::string, std::int64_t> ownCovers = countsFromJSON(db_->metaText("baselineCovers"));
  std::int64_t removable = ownCovers.count(self) ? ownCovers[self] : 0;
  std::int64_t horizon = db_->metaInteger("lamport");
  for (const MachineFolder& m : readSetFolder(setFolder_)) {
    if (m.machine == self) continue;
    std::optional<PeerState> state = latestState(m);
    if (!state) {
      if (!m.changes.empty()) removable = horizon = 0;  // a machine we cannot read yet holds everything back
      continue;
    }
    if (t - state->time > settings_.silentMachineSeconds) continue;
    removable = std::min(removable, state->baselineCovers.count(self) ? state->baselineCovers[self] : 0);
    // Nothing older than its clock can still come from a machine whose change sets we all have.
    const std::int64_t applied = marks.count(m.machine) ? marks[m.machine] : 0;
    horizon = std::min(horizon, applied >= state->changes ? state->lamport : 0);
  }
  for (std::int64_t sequence : own.changes)
    if (sequence <= removable) remove(SyncFileKind::Changes, sequence);

  // Tombstones older than every clock still to come are no longer needed (checked when a baseline
  // was written, since that reads every object anyway).
  return transaction([&](ObjectMerger&) {
    for (const std::string& name : removed)
      if (!db_->setFileWritten(name, false)) return false;
    if (!wroteBaseline || horizon <= 0) return true;
    std::set<std::pair<std::string, std::string>> purged;
    std::vector<std::pair<std::pair<std::string, std::string>, ObjectState>> held;
    for (const auto& [root, gid] : db_->allObjects()) {
      ObjectState state = db_->objectState(root, gid);
      bool purge = !state.alive() && !state.died.isNone() && state.died.counter < horizon;
      if (state.born.isNone() && state.died.isNone())
        purge = std::all_of(state.ghost.begin(), state.ghost.end(), [&](const auto& e) { return e.second.second.counter < horizon; });
      if (purge) purged.insert({root, gid});
      else if (state.alive() && !state.ghost.empty()) held.push_back({{root, gid}, std::move(state)});
    }
    // A parent's tombstone stays while it holds a child back: a machine starting from a baseline needs
    // it to hold the child back too, and a later change may still link the child elsewhere.
    for (const auto& [identity, state] : held) {
      const Entity* entity = model_->entity(state.entity);
      for (const store::Relationship* r : entity ? entity->relationships() : std::vector<const store::Relationship*>()) {
        auto link = state.ghost.find(r->name);
        if (!r->toMany && r->inverse->deleteRule == store::DeleteRule::Cascade && link != state.ghost.end() &&
            link->second.first.string())
          purged.erase({r->destination->root()->name(), *link->second.first.string()});
      }
    }
    for (const auto& [root, gid] : purged)
      if (!db_->removeObjectState(root, gid) || !db_->removePendingLinksOf(root, gid)) return false;
    return true;
  }, false);
}

}  // namespace cloud
