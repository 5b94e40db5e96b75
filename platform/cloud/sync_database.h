#pragma once
// Sync's own connection to the local store file (WAL, so the main context reads beside it) and the
// tables sync keeps there beside the records:
//   Z_SYNCMETA       the attachment: store identity, sync set, machine id, clocks, counters
//   Z_SYNCNAME       entity names and machine ids as small numbers, which the tables below hold
//   Z_SYNCOBJ        per object (root entity, global identifier): its clocks, tombstone and ghost values
//   Z_SYNCROW        which local rows hold which object (two local files of one book are two rows)
//   Z_SYNCLINK       to-one relationships whose related object is not here (yet, or any more)
//   Z_SYNCWATERMARK  per machine, the change sets applied without a gap
//   Z_SYNCAPPLIED    change sets applied beyond a gap (they may arrive out of order)
//   Z_SYNCFILE       the files this machine wrote into its own folder
// Used only on the ensemble's queue.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cloud/sync_records.h"
#include "platform/store/model.h"
#include "platform/store/sqlite.h"

namespace cloud {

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

struct Row {
  const store::Entity* entity = nullptr;
  std::int64_t primaryKey = 0;
  std::vector<base::Value> columns;  // in the order of the entity's table
};

struct OrdinalRow {
  std::int64_t primaryKey = 0;
  const store::Entity* entity = nullptr;
  std::int64_t value = 0;
  std::string globalIdentifier;  // empty for a row without one
};

struct PendingLink {
  std::string root, globalIdentifier, key;
};

class SyncDatabase {
 public:
  static std::unique_ptr<SyncDatabase> open(const std::filesystem::path& storePath, std::shared_ptr<const store::Model> model,
                                            std::string* error);

  store::sql::Database& db() { return *db_; }
  const store::Model& model() const { return *model_; }
  const std::shared_ptr<const store::Model>& sharedModel() const { return model_; }
  // The store's UUID (its identity); empty when it cannot be read.
  std::string storeIdentifier();

  bool begin();
  bool commit();
  void rollback();

  base::Value meta(const std::string& key);
  std::int64_t metaInteger(const std::string& key) { return meta(key).integer().value_or(0); }
  std::string metaText(const std::string& key);
  bool setMeta(const std::string& key, const base::Value& value);
  // Forgets the attachment and everything learnt through it.
  bool clearSyncState();

  ObjectState objectState(const std::string& root, const std::string& globalIdentifier);
  bool saveObjectState(const std::string& root, const std::string& globalIdentifier, const ObjectState& state);
  // Every object's identity, in no promised order (for baselines and purges).
  std::vector<std::pair<std::string, std::string>> allObjects();
  bool removeObjectState(const std::string& root, const std::string& globalIdentifier);

  std::vector<std::int64_t> rowsOf(const std::string& root, const std::string& globalIdentifier);
  std::optional<std::string> identifierOfRow(const std::string& root, std::int64_t primaryKey);
  bool mapRow(const std::string& root, std::int64_t primaryKey, const std::string& globalIdentifier);
  bool unmapRow(const std::string& root, std::int64_t primaryKey);

  std::optional<Row> readRow(const store::Entity& root, std::int64_t primaryKey);
  // Every row key of the hierarchy.
  std::vector<std::int64_t> allRows(const store::Entity& root);
  std::optional<std::int64_t> insertRow(const store::Entity& entity, const std::vector<base::Value>& columns);
  bool updateRow(const store::Entity& entity, std::int64_t primaryKey, const std::vector<int>& columns,
                 const std::vector<base::Value>& values);
  bool deleteRow(const store::Entity& root, std::int64_t primaryKey);
  // Rows whose to-one relationship holds the row key.
  std::vector<std::int64_t> rowsReferencing(const store::Relationship& toOne, std::int64_t primaryKey);
  // The rows of the entity (and its sub-entities) by an integer attribute, then by identifier.
  std::vector<OrdinalRow> ordinalRows(const store::Entity& entity, const store::Attribute& attribute);
  // A row of the hierarchy other than `except` whose attribute holds the value.
  bool valueTakenByAnotherRow(const store::Entity& root, const std::string& key, const base::Value& value, std::int64_t except);

  bool setPendingLink(const PendingLink& from, const std::string& targetRoot, const std::string& targetIdentifier);
  bool removePendingLink(const PendingLink& from);
  std::optional<std::pair<std::string, std::string>> pendingLinkTarget(const PendingLink& from);
  std::vector<PendingLink> pendingLinksTo(const std::string& targetRoot, const std::string& targetIdentifier);
  bool removePendingLinksOf(const std::string& root, const std::string& globalIdentifier);

  std::map<std::string, std::int64_t> watermarks();
  bool isApplied(const std::string& machine, std::int64_t sequence);
  // Records a change set as applied and moves the machine's watermark over every contiguous one.
  bool markApplied(const std::string& machine, std::int64_t sequence);
  // Raises the watermark (a baseline covers everything up to it).
  bool raiseWatermark(const std::string& machine, std::int64_t sequence);

  std::set<std::string> writtenFiles();
  bool setFileWritten(const std::string& name, bool written);

 private:
  SyncDatabase() = default;
  bool prepare();

  std::optional<std::int64_t> nameID(const std::string& name, bool create);
  std::string nameOf(std::int64_t id);
  // Statement texts of the record tables, built once (the connection caches what they compile to).
  const std::string& rowSelect(const store::Entity& root);
  const std::string& rowUpdate(const store::Entity& entity, const std::vector<int>& columns);

  std::unique_ptr<store::sql::Database> db_;
  std::shared_ptr<const store::Model> model_;
  std::map<std::string, std::int64_t> nameIDs_;
  std::map<std::int64_t, std::string> names_;
  std::map<const store::Entity*, std::string> rowSelects_;
  std::map<std::pair<const store::Hierarchy*, std::vector<int>>, std::string> rowUpdates_;
};

}  // namespace cloud
