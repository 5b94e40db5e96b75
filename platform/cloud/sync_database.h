#pragma once
// Sync's own connection to the local store file (WAL, so the main context reads beside it) and the
// tables sync keeps there beside the records:
//   Z_SYNCMETA       the attachment (SyncMetadata): store identity, sync set, machine id, counters
//   Z_SYNCNAME       entity names and machine ids as small numbers, which the tables below hold
//   Z_SYNCOBJ        per object (root entity, global identifier): its clocks, tombstone and ghost values
//   Z_SYNCROW        which local rows hold which object (two local files of one book are two rows)
//   Z_SYNCLINK       to-one relationships whose related object is not here (yet, or any more)
//   Z_SYNCWATERMARK  per machine, the change sets applied without a gap
//   Z_SYNCAPPLIED    change sets applied beyond a gap (they may arrive out of order)
//   Z_SYNCFILE       the files this machine wrote into its own folder
//   Z_SYNCOUTBOX     local changes taken in from the journal, stamped, waiting to go out
// Used only on the ensemble's queue.
#include <compare>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cloud/sync_records.h"
#include "platform/store/model.h"
#include "platform/store/row_writer.h"
#include "platform/store/sqlite.h"

namespace cloud {

using store::Row;

// An object as sync knows it: its root entity's name and its global identifier.
struct ObjectIdentity {
  std::string root;
  std::string globalIdentifier;
  friend auto operator<=>(const ObjectIdentity&, const ObjectIdentity&) = default;
};

struct ObjectState {
  std::string entity;  // the concrete entity last seen
  Clock born, died;
  std::map<std::string, Clock> clocks;  // keys written later than `born`
  std::map<std::string, std::pair<base::Value, Clock>> ghost;  // values written after a deletion, or before the insert arrived
  bool known = false;
  std::vector<std::int64_t> rows;  // the local rows that hold the object, when it was read

  bool alive() const { return !born.isNone() && born > died; }
  Clock clockOf(const std::string& key) const {
    auto it = clocks.find(key);
    return it == clocks.end() ? born : it->second;
  }
};

// What sync keeps about its attachment, read once per pass and written in the transactions that
// change it.
struct SyncMetadata {
  // 1: the first layout (with the clock and the export mark, both now the journal's); 2: this one.
  static constexpr std::int64_t kSchemaVersion = 2;

  std::string storeIdentifier;  // the store's identity when it was attached
  std::string ensemble;         // the sync set's name
  std::string machine;          // this machine's id in the set
  std::string setIdentity;      // the identity in the set folder's marker
  bool attached = false;
  std::int64_t changes = 0;       // the highest sequence of our change sets
  std::int64_t publication = 0;   // the highest sequence of our states and baselines
  std::int64_t sinceBaseline = 0; // change sets applied (ours included) since our last baseline
  std::int64_t baselineSequence = 0;
  std::map<std::string, std::int64_t> baselineCovers;
  double lastPublished = 0;  // wall-clock time of our last state; 0 before the first
  // Every local change stamped at or below this counter has gone out in a change set.
  std::int64_t exportedClock = 0;

  friend bool operator==(const SyncMetadata&, const SyncMetadata&) = default;
};

struct OrdinalRow {
  std::int64_t primaryKey = 0;
  const store::Entity* entity = nullptr;
  std::int64_t value = 0;
  std::string globalIdentifier;  // empty for a row without one
};

// A to-one relationship `key` of the object `from`.
struct PendingLink {
  ObjectIdentity from;
  std::string key;
};

// A local change waiting to go out, with its place in the queue.
struct OutgoingChange {
  std::int64_t sequence = 0;
  Change change;
};

class SyncDatabase {
 public:
  static std::unique_ptr<SyncDatabase> open(const std::filesystem::path& storePath, std::shared_ptr<const store::Model> model,
                                            std::string* error);

  store::sql::Database& db() { return *db_; }
  store::RowWriter& rows() { return *rows_; }
  const store::Model& model() const { return *model_; }
  const std::shared_ptr<const store::Model>& sharedModel() const { return model_; }
  // The store's UUID (its identity); empty when it cannot be read.
  std::string storeIdentifier();

  // The attachment as stored (an empty one when there is none); none on an SQL failure. A first-layout
  // attachment is read as it stands, its clock raised into the journal's.
  std::optional<SyncMetadata> loadMetadata();
  bool saveMetadata(const SyncMetadata& metadata);
  // Forgets the attachment and everything learnt through it; `keepOutgoing` keeps the local changes
  // that wait to go out.
  bool clearSyncState(bool keepOutgoing = false);
  // Forgets what sync recorded of names: after a transaction that was rolled back.
  void forgetCachedNames();

  ObjectState objectState(const ObjectIdentity& object);
  bool saveObjectState(const ObjectIdentity& object, const ObjectState& state);
  // Every object's identity, in no promised order (for baselines and purges); none on failure.
  std::optional<std::vector<ObjectIdentity>> allObjects();
  bool removeObjectState(const ObjectIdentity& object);

  std::vector<std::int64_t> rowsOf(const ObjectIdentity& object);
  std::optional<std::string> identifierOfRow(const std::string& root, std::int64_t primaryKey);
  bool mapRow(const ObjectIdentity& object, std::int64_t primaryKey);
  bool unmapRow(const std::string& root, std::int64_t primaryKey);

  // Every row key of the hierarchy; none on failure.
  std::optional<std::vector<std::int64_t>> allRows(const store::Entity& root);
  // Rows whose to-one relationship holds the row key.
  std::vector<std::int64_t> rowsReferencing(const store::Relationship& toOne, std::int64_t primaryKey);
  // The rows of the entity (and its sub-entities) by an integer attribute, then by identifier.
  std::vector<OrdinalRow> ordinalRows(const store::Entity& entity, const store::Attribute& attribute);
  // A row of the hierarchy other than `except` whose attribute holds the value.
  bool valueTakenByAnotherRow(const store::Entity& root, const std::string& key, const base::Value& value, std::int64_t except);

  bool setPendingLink(const PendingLink& from, const ObjectIdentity& target);
  bool removePendingLink(const PendingLink& from);
  std::optional<ObjectIdentity> pendingLinkTarget(const PendingLink& from);
  std::vector<PendingLink> pendingLinksTo(const ObjectIdentity& target);
  bool removePendingLinksOf(const ObjectIdentity& object);

  // None on failure, here and below.
  std::optional<std::map<std::string, std::int64_t>> watermarks();
  std::optional<bool> isApplied(const std::string& machine, std::int64_t sequence);
  // Records a change set as applied and moves the machine's watermark over every contiguous one.
  bool markApplied(const std::string& machine, std::int64_t sequence);
  // Raises the watermark (a baseline covers everything up to it).
  bool raiseWatermark(const std::string& machine, std::int64_t sequence);

  std::optional<std::set<std::string>> writtenFiles();
  bool setFileWritten(const std::string& name, bool written);

  bool appendOutgoing(const Change& change);
  // The local changes waiting to go out, oldest first; none on failure.
  std::optional<std::vector<OutgoingChange>> outgoing();
  bool removeOutgoingThrough(std::int64_t sequence);

 private:
  SyncDatabase() = default;
  bool prepare();

  std::optional<std::int64_t> nameID(const std::string& name, bool create);
  std::string nameOf(std::int64_t id);

  std::unique_ptr<store::sql::Database> db_;
  std::unique_ptr<store::RowWriter> rows_;
  std::shared_ptr<const store::Model> model_;
  std::map<std::string, std::int64_t> nameIDs_;
  std::map<std::int64_t, std::string> names_;
};

}  // namespace cloud
