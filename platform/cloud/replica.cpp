#include "platform/cloud/replica.h"

#include <algorithm>
#include <chrono>

#include "platform/base/uuid.h"
#include "platform/cloud/cloud_file_system.h"
#include "platform/cloud/local_changes.h"
#include "platform/dispatch/program_end.h"
#include "platform/store/context.h"
#include "platform/store/journal.h"

namespace cloud {

namespace fs = std::filesystem;
using store::Entity;
using Transaction = store::sql::Transaction;

namespace {

// The clock of records a machine that starts again from a baseline already had: lower than every
// clock a machine writes, so that what the set knows wins, and the mark of records the set no longer has.
const Clock kFloor{0, "0"};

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

void Replica::checkpoint(std::string_view point) {
  if (hooks_.checkpoint) hooks_.checkpoint(point);
}

base::Error Replica::storeError() const {
  return cloudError(kCloudStoreFailure, "The library could not be updated for sync: " + (db_ ? db_->db().lastError() : std::string()));
}

base::Error Replica::fileError() const {
  return cloudError(kCloudFileSystemFailure, "The sync set " + setFolder_.string() + " cannot be written.");
}

std::optional<base::Error> Replica::stopForProgramEnd() const {
  if (!dispatch::programIsEnding()) return std::nullopt;
  return cloudError(kCloudPassStopped, "The program ended during the sync pass.");
}

std::optional<base::Error> Replica::begin() {
  if (!db_) {
    std::string reason;
    db_ = SyncDatabase::open(storePath_, model_, &reason);
    if (db_) storeIdentifier_ = db_->storeIdentifier();
    if (!db_ || storeIdentifier_.empty()) {
      db_.reset();
      return cloudError(kCloudStoreFailure, "The library cannot be opened for sync: " + reason);
    }
  }
  std::optional<SyncMetadata> meta = db_->loadMetadata();
  if (!meta) return storeError();
  meta_ = savedMeta_ = std::move(*meta);
  return std::nullopt;
}

void Replica::close() { db_.reset(); }

bool Replica::attachedHere() const {
  return meta_.attached && meta_.storeIdentifier == storeIdentifier_ && meta_.ensemble == ensembleIdentifier_ &&
         isMachineIdentifier(meta_.machine);
}

SyncMetadata Replica::newAttachment(const std::string& machine, const std::string& setIdentity, bool attached) const {
  SyncMetadata meta;
  meta.storeIdentifier = storeIdentifier_;
  meta.ensemble = ensembleIdentifier_;
  meta.machine = machine;
  meta.setIdentity = setIdentity;
  meta.attached = attached;
  return meta;
}

bool Replica::isAttached() {
  // Only this replica writes the attachment: once read, what it holds is what the store holds.
  if (!db_ && begin()) return false;
  return attachedHere();
}

std::string Replica::machine() { return isAttached() ? meta_.machine : std::string(); }

std::optional<base::Error> Replica::attach() {
  if (auto error = begin()) return error;
  if (attachedHere()) return std::nullopt;
  if (auto error = checkSetFolder(true, nullptr)) return error;
  return startFresh();
}

void Replica::detach() {
  if (begin()) return;
  Transaction transaction(db_->db());
  if (transaction && db_->clearSyncState() && store::setJournalEnabled(db_->db(), false)) transaction.commit();
  close();
}

std::optional<base::Error> Replica::checkSetFolder(bool firstAttach, bool* startAgain) {
  std::optional<std::string> marker = readSetIdentity(setFolder_);
  std::error_code ec;
  const bool haveOwnFolder = !firstAttach && fs::is_directory(ownFolder(), ec);
  if (!marker) {
    // A machine that has synced in the set finds its marker: without it, this is not the set (an
    // empty mount point) and nothing is written. An attachment made before sets had markers counts
    // as having synced once its own folder is there.
    if (!firstAttach && (!meta_.setIdentity.empty() || !haveOwnFolder))
      return cloudError(kCloudSetNotMounted, "The sync folder " + setFolder_.parent_path().string() +
                                                 " holds no sync set “" + ensembleIdentifier_ + "”: is it mounted?");
    marker = makeSetIdentity(setFolder_, ec);
    if (!marker)
      return cloudError(kCloudFileSystemFailure, "The sync set " + setFolder_.string() + " cannot be made: " + ec.message());
  }
  setIdentity_ = *marker;
  // Another set under the same name (this one's files were removed and another machine began it
  // again): this machine joins it as a new one. With its own folder there, it is the same set.
  if (startAgain) *startAgain = !meta_.setIdentity.empty() && *marker != meta_.setIdentity && !haveOwnFolder;
  if (!firstAttach) meta_.setIdentity = *marker;
  return std::nullopt;
}

std::optional<std::vector<Replica::SnapshotRow>> Replica::snapshot(std::int64_t* journalMark) {
  std::vector<SnapshotRow> rows;
  {
    Transaction read(db_->db(), Transaction::Kind::Deferred);
    if (!read) return std::nullopt;
    for (const auto& hierarchy : model_->hierarchies()) {
      std::optional<std::vector<std::int64_t>> keys = db_->allRows(*hierarchy->root);
      if (!keys) return std::nullopt;
      for (std::int64_t pk : *keys)
        if (std::optional<Row> row = db_->rows().readRow(*hierarchy->root, pk)) rows.push_back({std::move(*row), {}});
    }
    std::optional<base::Value> mark = db_->db().value("SELECT COALESCE(MAX(Z_PK), 0) FROM Z_JOURNAL");
    if (!mark || !read.commit()) return std::nullopt;
    *journalMark = mark->integer().value_or(0);
  }
  constexpr std::size_t kIdentityBatch = 1000;
  for (std::size_t i = 0; i < rows.size() && hooks_.globalIdentifiers; i += kIdentityBatch) {
    std::vector<store::ManagedObjectPtr> objects;
    for (std::size_t j = i; j < std::min(rows.size(), i + kIdentityBatch); ++j)
      objects.push_back(store::makeDetachedObject(model_, *rows[j].row.entity, rows[j].row.columns, storeIdentifier_, rows[j].row.primaryKey));
    std::vector<std::string> identifiers = hooks_.globalIdentifiers(objects);
    for (std::size_t j = 0; j < objects.size() && j < identifiers.size(); ++j) rows[i + j].identifier = identifiers[j];
  }
  std::erase_if(rows, [](const SnapshotRow& s) { return s.identifier.empty(); });
  return rows;
}

std::optional<base::Error> Replica::mapSnapshot(const std::vector<SnapshotRow>& rows, const Clock& born) {
  const std::size_t step = settings_.changesPerTransaction * 4;
  for (std::size_t i = 0; i < rows.size(); i += step) {
    auto error = transaction([&](ObjectMerger&) {
      for (std::size_t j = i; j < std::min(rows.size(), i + step); ++j) {
        const ObjectIdentity object{rows[j].row.entity->root()->name(), rows[j].identifier};
        ObjectState state = db_->objectState(object);
        state.known = true;
        state.entity = rows[j].row.entity->name();
        state.born = born;
        if (!db_->mapRow(object, rows[j].row.primaryKey) || !db_->saveObjectState(object, state)) return false;
      }
      return true;
    }, false);
    if (error) return error;
  }
  return std::nullopt;
}

std::optional<base::Error> Replica::startFresh() {
  const std::string machine = base::UUID().UUIDString();
  std::error_code ec;
  fs::create_directories(setFolder_ / machine, ec);
  if (ec) return cloudError(kCloudFileSystemFailure, "The sync set " + setFolder_.string() + " cannot be written: " + ec.message());
  std::int64_t lamport = 0;
  for (const MachineFolder& m : readSetFolder(setFolder_)) lamport = std::max(lamport, highestClock(m));

  // Journaling starts before the snapshot, so that no save falls between the two.
  Clock stamp;
  {
    Transaction start(db_->db());
    std::optional<Clock> clock = start && db_->clearSyncState() && store::setJournalEnabled(db_->db(), false) &&
                                         store::setJournalEnabled(db_->db(), true) && store::setJournalMachine(db_->db(), machine)
                                     ? store::journalClock(db_->db())
                                     : std::nullopt;
    if (!clock) return storeError();
    stamp = Clock{std::max(lamport, clock->counter) + 1, machine};
    meta_ = newAttachment(machine, setIdentity_, false);
    if (!store::raiseJournalClock(db_->db(), stamp.counter) || !db_->saveMetadata(meta_) || !start.commit()) return storeError();
    savedMeta_ = meta_;
  }

  std::int64_t mark = 0;
  std::optional<std::vector<SnapshotRow>> rows = snapshot(&mark);
  if (!rows) return storeError();
  std::map<std::pair<const Entity*, std::int64_t>, std::string> identity;
  for (const SnapshotRow& s : *rows) identity[{s.row.entity->root(), s.row.primaryKey}] = s.identifier;

  // The whole store goes out, later than anything in the set, so that a library that joins keeps
  // what it has.
  std::vector<Change> changes;
  changes.reserve(rows->size());
  for (const SnapshotRow& s : *rows) {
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
    changes.push_back(Change{Change::Kind::Insert, s.row.entity->name(), s.identifier, std::move(values), stamp});
  }
  std::int64_t sequences = 0;
  for (std::size_t i = 0; i < changes.size(); i += settings_.changesPerFile) {
    ChangeSet set{machine, ++sequences, stamp.counter, {}};
    set.changes.assign(changes.begin() + i, changes.begin() + std::min(changes.size(), i + settings_.changesPerFile));
    if (!writeOwnFile(SyncFileKind::Changes, set.sequence, stamp.counter, encodeChangeSet(set))) return fileError();
  }
  checkpoint("attach.written");

  if (auto error = mapSnapshot(*rows, stamp)) return error;
  return transaction([&](ObjectMerger& merger) {
    for (const SnapshotRow& s : *rows)  // two local rows of one identity become one, as a merge does
      if (!merger.foldRows(*s.row.entity->root(), s.identifier)) return false;
    bool ok = true;
    for (std::int64_t seq = 1; ok && seq <= sequences; ++seq) ok = db_->markApplied(machine, seq);
    meta_.changes = meta_.sinceBaseline = sequences;
    meta_.exportedClock = stamp.counter;
    meta_.attached = true;
    return ok && store::removeJournalEntriesThrough(db_->db(), mark);
  }, false);
}

std::optional<base::Error> Replica::rejoinInNewFolder() {
  const std::string machine = base::UUID().UUIDString();
  std::error_code ec;
  fs::create_directories(setFolder_ / machine, ec);
  if (ec) return cloudError(kCloudFileSystemFailure, "The sync set " + setFolder_.string() + " cannot be written: " + ec.message());
  // What this machine wrote before stays applied as the old id's: the old folder's other files are
  // read as another machine's.
  return transaction([&](ObjectMerger&) {
    meta_ = newAttachment(machine, meta_.setIdentity, true);
    meta_.exportedClock = savedMeta_.exportedClock;
    return store::setJournalMachine(db_->db(), machine) && db_->db().exec("DELETE FROM Z_SYNCFILE");
  });
}

std::optional<base::Error> Replica::rejoinFromBaseline() {
  // Everything saved so far waits to go out, stamped as it was saved.
  if (auto error = transaction([](ObjectMerger&) { return true; })) return error;
  const std::string machine = base::UUID().UUIDString();
  std::error_code ec;
  fs::create_directories(setFolder_ / machine, ec);
  if (ec) return cloudError(kCloudFileSystemFailure, "The sync set " + setFolder_.string() + " cannot be written: " + ec.message());
  std::int64_t mark = 0;
  std::optional<std::vector<SnapshotRow>> rows = snapshot(&mark);
  if (!rows) return storeError();
  auto error = transaction([&](ObjectMerger&) {
    meta_ = newAttachment(machine, meta_.setIdentity, true);
    meta_.lastPublished = 1;  // cut off before the end, the next pass starts this again
    return db_->clearSyncState(true) && store::setJournalMachine(db_->db(), machine);
  }, false);
  if (error) return error;
  if (auto error = mapSnapshot(*rows, kFloor)) return error;
  return transaction([&](ObjectMerger& merger) {
    for (const SnapshotRow& s : *rows)
      if (!merger.foldRows(*s.row.entity->root(), s.identifier)) return false;
    // The local changes that have not gone out keep their stamps: a record made here meanwhile stays.
    std::optional<std::vector<OutgoingChange>> outgoing = db_->outgoing();
    if (!outgoing) return false;
    for (const OutgoingChange& o : *outgoing)
      if (!merger.apply(o.change)) return false;
    meta_.lastPublished = 0;
    return true;
  }, false);
}

std::optional<base::Error> Replica::dropWhatTheSetForgot() {
  return transaction([&](ObjectMerger& merger) {
    std::optional<std::vector<ObjectIdentity>> objects = db_->allObjects();
    if (!objects) return false;
    for (const ObjectIdentity& object : *objects) {
      if (db_->objectState(object).born != kFloor) continue;
      const Entity* entity = model_->entity(object.root);
      for (std::int64_t pk : db_->rowsOf(object))
        if (!entity || !merger.removeRow(*entity, pk)) return false;
      if (!db_->removeObjectState(object)) return false;
    }
    return true;
  });
}

void Replica::post(MergeResults& results) {
  if (results.empty() || !hooks_.didSave) return;
  // Each object once: deleted before anything else, inserted before updated.
  auto key = [](const store::ObjectID& id) { return std::make_pair(id.entity->root(), id.primaryKey); };
  std::set<std::pair<const Entity*, std::int64_t>> seen;
  auto dedupe = [&](const std::vector<store::ObjectID>& ids) {
    std::vector<store::ObjectID> kept;
    for (const store::ObjectID& id : ids)
      if (seen.insert(key(id)).second) kept.push_back(id);
    return kept;
  };
  const std::vector<store::ObjectID> deleted = dedupe(results.deleted), inserted = dedupe(results.inserted),
                                     updated = dedupe(results.updated);
  // The main context takes each notification in one turn of its loop: a transaction's changes go in
  // notifications of a few objects each, so that no turn keeps the interface waiting.
  constexpr std::size_t kObjectsPerNotification = 50;
  std::size_t d = 0, i = 0, u = 0;
  for (bool first = true; first || d < deleted.size() || i < inserted.size() || u < updated.size(); first = false) {
    auto changes = std::make_shared<store::ContextChanges>();
    if (first) changes->deleted = results.deletedObjects;
    for (std::size_t room = kObjectsPerNotification; room > 0; --room) {
      if (d < deleted.size()) changes->deletedIDs.push_back(deleted[d++]);
      else if (i < inserted.size()) changes->insertedIDs.push_back(inserted[i++]);
      else if (u < updated.size()) changes->updatedIDs.push_back(updated[u++]);
      else break;
    }
    base::Dictionary userInfo{{store::kInsertedObjectsKey, uris(changes->insertedIDs)},
                              {store::kUpdatedObjectsKey, uris(changes->updatedIDs)},
                              {store::kDeletedObjectsKey, uris(changes->deletedIDs)}};
    hooks_.didSave(base::Notification{store::kDidSaveNotification, this, std::move(userInfo), changes});
  }
}

std::optional<base::Error> Replica::transaction(const std::function<bool(ObjectMerger&)>& work, bool takeIn) {
  Transaction transaction(db_->db());
  if (!transaction) return storeError();
  MergeResults results;
  ObjectMerger merger(*db_, hooks_.machineKeyInUse, results, storeIdentifier_);
  bool ok = (!takeIn || takeInLocalChanges(*db_, merger, meta_.machine)) && work(merger) &&
            store::raiseJournalClock(db_->db(), merger.highestClock().counter);
  // Renumbered ordinals are local changes stamped now, after everything this transaction took in.
  for (const Entity* root : std::set<const Entity*>(results.touchedRoots)) ok = ok && merger.keepOrdinalsDistinct(*root, now());
  ok = ok && (meta_ == savedMeta_ || db_->saveMetadata(meta_));
  if (ok) checkpoint("merge.transaction");
  if (!ok || !transaction.commit()) {
    base::Error error = storeError();
    transaction.rollback();
    db_->forgetCachedNames();  // names made in the transaction are gone with it
    meta_ = savedMeta_;
    return error;
  }
  savedMeta_ = meta_;
  post(results);
  return std::nullopt;
}

std::optional<std::int64_t> Replica::nextSequence(SyncFileKind kind) {
  const bool changes = kind == SyncFileKind::Changes;
  std::int64_t highest = changes ? meta_.changes : meta_.publication;
  std::optional<std::set<std::string>> written = db_->writtenFiles();
  if (!written) return std::nullopt;
  for (const std::string& name : *written)
    if (std::optional<SyncFileName> parsed = SyncFileName::parse(name); parsed && (parsed->kind == SyncFileKind::Changes) == changes)
      highest = std::max(highest, parsed->sequence);
  MachineFolder own = readMachineFolder(ownFolder(), meta_.machine);
  for (const std::vector<std::int64_t>* list : changes ? std::vector{&own.changes} : std::vector{&own.baselines, &own.states})
    if (!list->empty()) highest = std::max(highest, list->back());
  return highest + 1;
}

bool Replica::writeOwnFile(SyncFileKind kind, std::int64_t sequence, std::int64_t clock, const std::string& body) {
  // The name is recorded first: a file found in our folder that we never recorded was written by
  // someone else (a copy of this home), and a crash after the write must not look like that.
  const SyncFileName name{kind, sequence};
  auto record = [&](bool written) {
    Transaction transaction(db_->db());
    return transaction && db_->setFileWritten(name.name(), written) && transaction.commit();
  };
  if (!record(true)) return false;
  std::error_code ec;
  if (writeSyncFile(ownFolder(), name, clock, body, ec)) return true;
  // Not written by us after all: a file of that name that is there belongs to another writer, and
  // the next pass tells it as such.
  record(false);
  return false;
}

std::optional<bool> Replica::ownFolderIsOurs() {
  std::error_code ec;
  if (!fs::is_directory(ownFolder(), ec)) return false;
  std::optional<std::set<std::string>> written = db_->writtenFiles();
  if (!written) return std::nullopt;
  for (const std::string& name : readMachineFolder(ownFolder(), meta_.machine).names)
    if (!written->count(name)) return false;
  return true;
}

bool Replica::isSilentForTooLong() {
  return meta_.lastPublished > 0 && now() - meta_.lastPublished > settings_.silentMachineSeconds - settings_.selfSilenceMarginSeconds;
}

std::optional<base::Error> Replica::merge() {
  if (auto error = begin()) return error;
  if (!attachedHere()) return cloudError(kCloudNotAttached, "The library is not attached to the sync set.");
  checkpoint("pass.start");
  bool startAgain = false, changed = false, fromBaseline = false;
  if (auto error = checkSetFolder(false, &startAgain)) return error;
  if (startAgain) {
    if (auto error = startFresh()) return error;
    changed = true;
  } else {
    removeTemporaryFiles(ownFolder());  // left by a write that was cut off
    std::optional<bool> ours = ownFolderIsOurs();
    if (!ours) return storeError();
    if (!*ours) {
      if (auto error = rejoinInNewFolder()) return error;
      changed = true;
    } else if (isSilentForTooLong()) {
      if (auto error = rejoinFromBaseline()) return error;
      fromBaseline = changed = true;
    }
  }
  if (auto error = exportLocal(&changed)) return error;
  if (auto error = importRemote(&changed)) return error;
  if (fromBaseline)
    if (auto error = dropWhatTheSetForgot()) return error;
  checkpoint("pass.imported");
  if (auto error = exportLocal(&changed)) return error;  // what the merge decided locally (distinct ordinals)
  return compact(changed);
}

std::optional<base::Error> Replica::exportLocal(bool* changed) {
  // Every local change stamped up to the clock's reading in this transaction is in the queue then.
  std::int64_t taken = 0;
  if (auto error = transaction([&](ObjectMerger&) {
        std::optional<Clock> clock = store::journalClock(db_->db());
        if (clock) taken = clock->counter;
        return clock.has_value();
      }))
    return error;
  std::optional<std::vector<OutgoingChange>> outgoing = db_->outgoing();
  if (!outgoing) return storeError();
  if (outgoing->empty()) {
    meta_.exportedClock = std::max(meta_.exportedClock, taken);  // saved with the pass's next transaction
    return std::nullopt;
  }

  std::int64_t clock = 0;
  for (const OutgoingChange& o : *outgoing) clock = std::max(clock, o.change.clock.counter);
  const std::optional<std::int64_t> next = nextSequence(SyncFileKind::Changes);
  if (!next) return storeError();
  const std::int64_t first = *next;
  std::int64_t last = first - 1;
  for (std::size_t i = 0; i < outgoing->size(); i += settings_.changesPerFile) {
    ChangeSet set{meta_.machine, ++last, clock, {}};
    for (std::size_t j = i; j < std::min(outgoing->size(), i + settings_.changesPerFile); ++j) set.changes.push_back((*outgoing)[j].change);
    if (!writeOwnFile(SyncFileKind::Changes, set.sequence, clock, encodeChangeSet(set))) return fileError();
  }
  checkpoint("export.written");
  *changed = true;
  return transaction([&](ObjectMerger&) {
    bool ok = db_->removeOutgoingThrough(outgoing->back().sequence);
    for (std::int64_t seq = first; ok && seq <= last; ++seq) ok = db_->markApplied(meta_.machine, seq);
    meta_.changes = last;
    meta_.sinceBaseline += last - first + 1;
    meta_.exportedClock = std::max(meta_.exportedClock, taken);
    return ok;
  });
}

std::optional<base::Error> Replica::applyBaselineIfNeeded(const std::vector<MachineFolder>& machines, bool* changed) {
  std::optional<std::map<std::string, std::int64_t>> known = db_->watermarks();
  if (!known) return storeError();
  std::map<std::string, std::int64_t>& marks = *known;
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
        for (const Change& change : changesRebuilding(baseline->objects[j]))
          if (!merger.apply(change)) return false;
      return true;
    });
    if (error) return error;
  }
  *changed = true;
  return transaction([&](ObjectMerger&) {
    bool ok = store::raiseJournalClock(db_->db(), baseline->lamport);
    for (const auto& [machine, covered] : baseline->covers) ok = ok && db_->raiseWatermark(machine, covered);
    return ok;
  });
}

std::optional<base::Error> Replica::importRemote(bool* changed) {
  std::vector<MachineFolder> machines = readSetFolder(setFolder_);
  std::erase_if(machines, [&](const MachineFolder& m) { return m.machine == meta_.machine; });
  if (auto error = applyBaselineIfNeeded(machines, changed)) return error;
  for (const MachineFolder& m : machines) {
    for (std::int64_t seq : m.changes) {
      std::optional<bool> applied = db_->isApplied(m.machine, seq);
      if (!applied) return storeError();
      if (*applied) continue;
      std::optional<SyncFileContents> contents = readSyncFile(m.path(SyncFileKind::Changes, seq), SyncFileKind::Changes);
      if (!contents) continue;  // still being copied in
      std::optional<ChangeSet> set = decodeChangeSet(contents->body, *model_);
      if (!set || set->machine != m.machine || set->sequence != seq) {
        // Complete but not a change set of this machine: passed over for good.
        if (auto error = transaction([&](ObjectMerger&) { return db_->markApplied(m.machine, seq); })) return error;
        continue;
      }
      const std::size_t count = set->changes.size(), step = settings_.changesPerTransaction;
      for (std::size_t i = 0; i == 0 || i < count; i += step) {
        if (auto stopped = stopForProgramEnd()) return stopped;
        const bool last = i + step >= count;
        auto error = transaction([&](ObjectMerger& merger) {
          for (std::size_t j = i; j < std::min(count, i + step); ++j)
            if (!merger.apply(set->changes[j])) return false;
          if (!last) return true;
          ++meta_.sinceBaseline;
          return db_->markApplied(m.machine, seq);
        });
        if (error) return error;
        checkpoint("merge.committed");
      }
      *changed = true;
    }
  }
  return std::nullopt;
}

bool Replica::writeBaseline() {
  std::optional<Clock> clock = store::journalClock(db_->db());
  std::optional<std::map<std::string, std::int64_t>> marks = db_->watermarks();
  if (!clock || !marks) return false;
  Baseline baseline{meta_.machine, clock->counter, *marks, {}};
  baseline.covers[meta_.machine] = meta_.changes;
  MergeResults unused;
  ObjectMerger reader(*db_, hooks_.machineKeyInUse, unused, storeIdentifier_);
  {
    Transaction read(db_->db(), Transaction::Kind::Deferred);
    std::optional<std::vector<ObjectIdentity>> objects = read ? db_->allObjects() : std::nullopt;
    if (!objects) return false;
    for (const ObjectIdentity& id : *objects) {
      ObjectState state = db_->objectState(id);
      BaselineObject object{state.entity, id.globalIdentifier, state.born, state.died, {}, {}, {}};
      if (state.alive() && !state.ghost.empty()) {  // held back by its parent's deletion: its values wait
        for (const auto& [key, entry] : state.ghost) {
          object.values[key] = entry.first;
          if (entry.second != state.born) object.clocks[key] = entry.second;
        }
      } else if (state.alive()) {
        const Entity* entity = model_->entity(id.root);
        std::optional<Row> row = entity && !state.rows.empty() ? db_->rows().readRow(*entity, state.rows.front()) : std::nullopt;
        if (!row) continue;  // alive in the set, its row not yet here (a local change decides)
        object.entity = row->entity->name();
        object.values = reader.exchangedRowValues(*row, id.globalIdentifier);
        for (const auto& [key, c] : state.clocks)
          if (object.values.count(key)) object.clocks[key] = c;
      } else {
        object.ghost = state.ghost;
      }
      if (object.entity.empty()) object.entity = id.root;
      baseline.objects.push_back(std::move(object));
    }
    if (!read.commit()) return false;
  }
  const std::optional<std::int64_t> sequence = nextSequence(SyncFileKind::Baseline);
  if (!sequence || !writeOwnFile(SyncFileKind::Baseline, *sequence, baseline.lamport, encodeBaseline(baseline))) return false;
  return !transaction([&](ObjectMerger&) {
    meta_.publication = meta_.baselineSequence = *sequence;
    meta_.baselineCovers = baseline.covers;
    meta_.sinceBaseline = 0;
    return true;
  });
}

std::optional<base::Error> Replica::compact(bool changed) {
  const std::string self = meta_.machine;
  const double t = now();
  bool wroteBaseline = false;
  if (meta_.sinceBaseline >= settings_.baselineInterval) {
    if (!writeBaseline()) return fileError();
    wroteBaseline = changed = true;
  }

  std::optional<std::map<std::string, std::int64_t>> knownMarks = db_->watermarks();
  if (!knownMarks) return storeError();
  std::map<std::string, std::int64_t>& marks = *knownMarks;
  MachineFolder own = readMachineFolder(ownFolder(), self);
  if (changed || own.states.empty() || meta_.lastPublished <= 0 || t - meta_.lastPublished >= settings_.statePublishSeconds) {
    // The clock published is one every change still to come from here comes after: the local
    // changes not sent yet are stamped later than it.
    PeerState state{self, t, meta_.exportedClock, meta_.changes, marks, meta_.baselineSequence, meta_.baselineCovers};
    state.applied[self] = state.changes;
    const std::optional<std::int64_t> sequence = nextSequence(SyncFileKind::State);
    if (!sequence) return storeError();
    if (!writeOwnFile(SyncFileKind::State, *sequence, state.lamport, encodePeerState(state))) return fileError();
    if (auto error = transaction([&](ObjectMerger&) {
          meta_.publication = *sequence;
          meta_.lastPublished = t;
          return true;
        }))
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
    if (sequence != meta_.baselineSequence) remove(SyncFileKind::Baseline, sequence);

  // Our change sets that every active machine's baseline covers are no longer needed by anyone: a
  // machine that lacks them starts from a baseline. Machines silent for long are left out.
  std::int64_t removable = meta_.baselineCovers.count(self) ? meta_.baselineCovers.at(self) : 0;
  std::int64_t horizon = meta_.exportedClock;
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
    std::optional<std::vector<ObjectIdentity>> objects = db_->allObjects();
    if (!objects) return false;
    std::set<ObjectIdentity> purged;
    std::vector<std::pair<ObjectIdentity, ObjectState>> held;
    for (const ObjectIdentity& id : *objects) {
      ObjectState state = db_->objectState(id);
      // Values written after the deletion wait for an insert that may still come while they are later
      // than the horizon: the tombstone stays with them.
      const bool ghostsPast = std::all_of(state.ghost.begin(), state.ghost.end(), [&](const auto& e) { return e.second.second.counter < horizon; });
      bool purge = !state.alive() && !state.died.isNone() && state.died.counter < horizon && ghostsPast;
      if (state.born.isNone() && state.died.isNone()) purge = ghostsPast;
      if (purge) purged.insert(id);
      else if (state.alive() && !state.ghost.empty()) held.push_back({id, std::move(state)});
    }
    // A parent's tombstone stays while it holds a child back: a machine starting from a baseline needs
    // it to hold the child back too, and a later change may still link the child elsewhere.
    for (const auto& [id, state] : held) {
      const Entity* entity = model_->entity(state.entity);
      for (const store::Relationship* r : entity ? entity->relationships() : std::vector<const store::Relationship*>()) {
        auto link = state.ghost.find(r->name);
        if (!r->toMany && r->inverse->deleteRule == store::DeleteRule::Cascade && link != state.ghost.end() &&
            link->second.first.string())
          purged.erase({r->destination->root()->name(), *link->second.first.string()});
      }
    }
    for (const ObjectIdentity& id : purged)
      if (!db_->removeObjectState(id) || !db_->removePendingLinksOf(id)) return false;
    return true;
  });
}

}  // namespace cloud
