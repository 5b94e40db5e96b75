/*
 * Keeps sync's bookkeeping in SQLite tables inside the store file, beside the store's own tables,
 * over one connection that open() makes and then fills with any missing tables. Entity names and
 * machine ids become small integers through Z_SYNCNAME, cached both ways in nameIDs_ and names_.
 * Object states, row mappings and clocks hold those numbers, while pending links, watermarks,
 * written files and the outbox hold plain text. Most methods run one or a few statements and
 * report an SQL failure as false or none. Only loadMetadata's layout upgrade opens a transaction
 * of its own.
 */
#include "platform/cloud/sync_database.h"

#include "platform/store/journal.h"
#include "platform/store/store.h"

namespace cloud {

namespace sql = store::sql;

namespace {

// Builds the quoted list for an SQL IN clause from the entity and its sub-entities. For an entity
// Book with sub-entity Comic this gives "'Book', 'Comic'"; a leading comma is added only once the
// string is no longer empty.
std::string entityNames(const store::Entity& entity) {
  std::string names;
  for (const store::Entity* e : entity.selfAndSubentities()) names += (names.empty() ? "'" : ", '") + e->name() + "'";
  return names;  // entity names are identifiers
}

// Text that is not a JSON dictionary gives an empty map, and a count that is not an integer reads
// as 0.
std::map<std::string, std::int64_t> countsFromJSON(const std::string& text) {
  std::map<std::string, std::int64_t> out;
  if (auto json = base::Value::fromJSON(text); json && json->dictionary())
    for (const auto& [machine, count] : *json->dictionary()) out[machine] = count.integer().value_or(0);
  return out;
}

// Inverse of countsFromJSON: a JSON object from machine id to count, so {"m1": 4} round-trips to
// the same map.
std::string countsToJSON(const std::map<std::string, std::int64_t>& counts) {
  base::Dictionary d;
  for (const auto& [machine, count] : counts) d[machine] = count;
  return base::Value(d).toJSON();
}

// Attribute clocks as text, machines by their number: "key\x1fcounter\x1fmachine\x1e" for each.
// Read and written on every change applied, so kept short and away from a JSON parser.
std::string encodeClocks(const std::map<std::string, std::pair<std::int64_t, std::int64_t>>& clocks) {
  std::string out;
  for (const auto& [key, clock] : clocks)
    out += key + '\x1f' + std::to_string(clock.first) + '\x1f' + std::to_string(clock.second) + '\x1e';
  return out;
}

// Reads what encodeClocks writes. "title\x1f5\x1f2\x1e" gives title → {5, 2}, where 2 is a
// Z_SYNCNAME id. An entry with fewer than two \x1f separators is dropped, and a last entry without
// a trailing \x1e is still read.
std::map<std::string, std::pair<std::int64_t, std::int64_t>> decodeClocks(std::string_view text) {
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> out;
  // Non-digit characters are skipped rather than rejected, so "1a2" reads as 12 and an empty field
  // reads as 0.
  auto number = [](std::string_view digits) {
    std::int64_t n = 0;
    for (char c : digits) n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : n;
    return n;
  };
  while (!text.empty()) {
    std::size_t end = text.find('\x1e');
    std::string_view entry = text.substr(0, end);
    std::size_t a = entry.find('\x1f'), b = a == std::string_view::npos ? a : entry.find('\x1f', a + 1);
    if (b != std::string_view::npos)
      out[std::string(entry.substr(0, a))] = {number(entry.substr(a + 1, b - a - 1)), number(entry.substr(b + 1))};
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace

std::unique_ptr<SyncDatabase> SyncDatabase::open(const std::filesystem::path& storePath, std::shared_ptr<const store::Model> model,
                                                 std::string* error) {
  // The constructor is private, so open() is the only way to build one, and it hands back nothing
  // unless the connection, the model and the tables are all ready.
  auto db = std::unique_ptr<SyncDatabase>(new SyncDatabase);
  db->model_ = std::move(model);
  db->db_ = sql::Database::open(storePath, error);
  if (!db->db_ || !db->model_) return nullptr;
  // The row writer is made over the same connection, so its writes share sync's transactions.
  db->rows_ = std::make_unique<store::RowWriter>(*db->db_, db->model_);
  if (!db->prepare()) {
    if (error) *error = db->db_->lastError();
    return nullptr;
  }
  return db;
}

// In SQLite a negative cache_size is in KiB, so -32768 is 32 MiB, and wal_autocheckpoint counts
// pages. Z_SYNCOBJ and Z_SYNCROW hold root, entity and machine as Z_SYNCNAME ids. Z_SYNCLINK keeps
// names as text. AUTOINCREMENT keeps outbox sequences from being reused after
// removeOutgoingThrough deletes the oldest rows.
bool SyncDatabase::prepare() {
  // A merge touches rows all over the store: a larger cache keeps what it reads, and checkpoints come
  // after several merge transactions (a pass ends with one of its own) instead of after each.
  return db_->exec("PRAGMA cache_size = -32768; PRAGMA wal_autocheckpoint = 8000;") &&
         db_->exec(
             "CREATE TABLE IF NOT EXISTS Z_SYNCMETA (key TEXT PRIMARY KEY, value);"
             "CREATE TABLE IF NOT EXISTS Z_SYNCNAME (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
             "CREATE TABLE IF NOT EXISTS Z_SYNCOBJ (root INTEGER NOT NULL, gid TEXT NOT NULL, entity INTEGER, bornC INTEGER, "
             "  bornM INTEGER, diedC INTEGER, diedM INTEGER, clocks TEXT, ghost TEXT, PRIMARY KEY (root, gid)) WITHOUT ROWID;"
             "CREATE TABLE IF NOT EXISTS Z_SYNCROW (root INTEGER NOT NULL, pk INTEGER NOT NULL, gid TEXT NOT NULL, "
             "  PRIMARY KEY (root, pk)) WITHOUT ROWID;"
             "CREATE INDEX IF NOT EXISTS Z_SYNCROW_gid ON Z_SYNCROW (root, gid);"
             "CREATE TABLE IF NOT EXISTS Z_SYNCLINK (root TEXT NOT NULL, gid TEXT NOT NULL, key TEXT NOT NULL, targetRoot TEXT NOT NULL, "
             "  targetGid TEXT NOT NULL, PRIMARY KEY (root, gid, key)) WITHOUT ROWID;"
             "CREATE INDEX IF NOT EXISTS Z_SYNCLINK_target ON Z_SYNCLINK (targetRoot, targetGid);"
             "CREATE TABLE IF NOT EXISTS Z_SYNCWATERMARK (machine TEXT PRIMARY KEY, seq INTEGER NOT NULL);"
             "CREATE TABLE IF NOT EXISTS Z_SYNCAPPLIED (machine TEXT NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY (machine, seq)) WITHOUT ROWID;"
             "CREATE TABLE IF NOT EXISTS Z_SYNCFILE (name TEXT PRIMARY KEY);"
             "CREATE TABLE IF NOT EXISTS Z_SYNCOUTBOX (seq INTEGER PRIMARY KEY AUTOINCREMENT, change TEXT NOT NULL);");
}

// Returns the Z_SYNCNAME id of a name, inserting one only when `create` is set. None means an SQL
// failure, or an unknown name with `create` off. Results are cached both ways, so ids inserted
// inside a transaction that is later rolled back stay cached until forgetCachedNames runs.
std::optional<std::int64_t> SyncDatabase::nameID(const std::string& name, bool create) {
  if (auto it = nameIDs_.find(name); it != nameIDs_.end()) return it->second;
  std::optional<base::Value> found = db_->value("SELECT id FROM Z_SYNCNAME WHERE name = ?", name);
  if (!found) return std::nullopt;
  std::optional<std::int64_t> id = found->integer();
  // A lookup that finds no row yields no integer, which is the only case that inserts.
  if (!id && create) {
    if (!db_->run("INSERT INTO Z_SYNCNAME (name) VALUES (?)", name)) return std::nullopt;
    id = db_->lastInsertRowID();
  }
  if (id) {
    nameIDs_[name] = *id;
    names_[*id] = name;
  }
  return id;
}

// Gives an empty string for an id it cannot find or on failure, and caches nothing then.
std::string SyncDatabase::nameOf(std::int64_t id) {
  if (auto it = names_.find(id); it != names_.end()) return it->second;
  std::optional<base::Value> found = db_->value("SELECT name FROM Z_SYNCNAME WHERE id = ?", id);
  if (!found || !found->string()) return {};
  nameIDs_[*found->string()] = id;
  names_[id] = *found->string();
  return *found->string();
}

void SyncDatabase::forgetCachedNames() {
  nameIDs_.clear();
  names_.clear();
}

std::string SyncDatabase::storeIdentifier() {
  // Reads the store's own metadata table rather than sync's; empty when the key is absent or not
  // text.
  std::optional<base::Value> uuid = db_->value("SELECT value FROM Z_METADATA WHERE key = 'uuid'");
  return uuid && uuid->string() ? *uuid->string() : std::string();
}

// Every key is read from one scan. A key that is missing or holds another type reads as empty text
// or 0, so an empty Z_SYNCMETA gives a default, unattached SyncMetadata.
std::optional<SyncMetadata> SyncDatabase::loadMetadata() {
  std::map<std::string, base::Value> stored;
  if (!db_->each("SELECT key, value FROM Z_SYNCMETA", [&](const sql::Statement& s) { stored[s.text(0)] = s.value(1); })) return std::nullopt;
  auto text = [&](const char* key) { return stored[key].string() ? *stored[key].string() : std::string(); };
  auto integer = [&](const char* key) { return stored[key].integer().value_or(0); };
  SyncMetadata m;
  m.storeIdentifier = text("storeIdentifier");
  m.ensemble = text("ensemble");
  m.machine = text("machine");
  m.setIdentity = text("setIdentity");
  m.attached = integer("attached") == 1;
  m.changes = integer("changes");
  m.publication = integer("publication");
  m.sinceBaseline = integer("sinceBaseline");
  m.baselineSequence = integer("baselineSequence");
  m.baselineCovers = countsFromJSON(text("baselineCovers"));
  m.lastPublished = stored["lastPublished"].real().value_or(0);
  m.exportedClock = integer("exportedClock");
  // Only an attached store is upgraded. The old Lamport value raises the journal's clock and the
  // old keys are dropped. Saving then writes kSchemaVersion, all in one transaction, and any
  // failed step returns none.
  if (integer("schema") < SyncMetadata::kSchemaVersion && m.attached) {
    // The first layout kept the clock here and stamped changes as they left: the journal's clock takes
    // over from it, with this machine's id.
    sql::Transaction transaction(*db_);
    if (!transaction || !store::raiseJournalClock(*db_, integer("lamport")) || !store::setJournalMachine(*db_, m.machine) ||
        !db_->run("DELETE FROM Z_SYNCMETA WHERE key IN ('lamport', 'exportMark')") || !saveMetadata(m) || !transaction.commit())
      return std::nullopt;
  }
  return m;
}

// Writes each key with INSERT OR REPLACE, always stamping the current kSchemaVersion. It stops at
// the first failure without undoing the keys already written, so it belongs inside a caller's
// transaction.
bool SyncDatabase::saveMetadata(const SyncMetadata& m) {
  const std::pair<const char*, base::Value> values[] = {
      {"schema", SyncMetadata::kSchemaVersion},
      {"storeIdentifier", m.storeIdentifier},
      {"ensemble", m.ensemble},
      {"machine", m.machine},
      {"setIdentity", m.setIdentity},
      {"attached", m.attached ? 1 : 0},
      {"changes", m.changes},
      {"publication", m.publication},
      {"sinceBaseline", m.sinceBaseline},
      {"baselineSequence", m.baselineSequence},
      {"baselineCovers", countsToJSON(m.baselineCovers)},
      {"lastPublished", m.lastPublished},
      {"exportedClock", m.exportedClock},
  };
  for (const auto& [key, value] : values)
    if (!db_->run("INSERT OR REPLACE INTO Z_SYNCMETA (key, value) VALUES (?, ?)", key, value)) return false;
  return true;
}

// Clears every sync table, and Z_SYNCOUTBOX too unless `keepOutgoing` is set. Z_SYNCNAME stays, so
// cached name ids remain valid.
bool SyncDatabase::clearSyncState(bool keepOutgoing) {
  return db_->exec(
             "DELETE FROM Z_SYNCMETA; DELETE FROM Z_SYNCOBJ; DELETE FROM Z_SYNCROW; DELETE FROM Z_SYNCLINK; "
             "DELETE FROM Z_SYNCWATERMARK; DELETE FROM Z_SYNCAPPLIED; DELETE FROM Z_SYNCFILE;") &&
         (keepOutgoing || db_->exec("DELETE FROM Z_SYNCOUTBOX"));
}

// With no name id for the root (never registered), a default state comes back: not known and with
// no rows. Reading never creates a name.
ObjectState SyncDatabase::objectState(const ObjectIdentity& object) {
  ObjectState state;
  std::optional<std::int64_t> rootID = nameID(object.root, false);
  if (!rootID) return state;
  // The LEFT JOIN yields one result row per mapped local row, each repeating the object's columns.
  // An object with no mapped rows still gives one result row, with a NULL pk.
  sql::Statement s = db_->prepare(
      "SELECT o.entity, o.bornC, o.bornM, o.diedC, o.diedM, o.clocks, o.ghost, r.pk FROM Z_SYNCOBJ AS o "
      "LEFT JOIN Z_SYNCROW AS r ON r.root = o.root AND r.gid = o.gid WHERE o.root = ? AND o.gid = ? ORDER BY r.pk");
  if (!s) return state;
  s.bindAll(*rootID, object.globalIdentifier);
  if (s.step() != SQLITE_ROW) {
    state.rows = rowsOf(object);  // rows mapped to it before sync records anything of it
    return state;
  }
  state.known = true;
  // The object columns are read once, from the first result row; NULL born or died counters become
  // a none Clock.
  state.entity = s.isNull(0) ? std::string() : nameOf(s.integer(0));
  state.born = s.isNull(1) ? Clock() : Clock{s.integer(1), nameOf(s.integer(2))};
  state.died = s.isNull(3) ? Clock() : Clock{s.integer(3), nameOf(s.integer(4))};
  if (!s.isNull(5))
    for (const auto& [key, clock] : decodeClocks(s.text(5))) state.clocks[key] = Clock{clock.first, nameOf(clock.second)};
  // Ghost values are retyped through the entity's attribute when it has one and otherwise kept as
  // raw JSON. When the stored entity is no longer in the model, the ghost is not read at all.
  const store::Entity* entity = model_->entity(state.entity);
  if (!s.isNull(6) && entity)
    if (auto json = base::Value::fromJSON(s.text(6)); json && json->dictionary())
      for (const auto& [key, entry] : *json->dictionary()) {
        const base::Value* value = entry.find("value");
        const base::Value* clock = entry.find("clock");
        if (!value || !clock) continue;
        base::Value typed = *value;
        if (const store::Attribute* a = entity->attribute(key)) typed = store::attributeValueFromJSON(*a, *value);
        state.ghost[key] = {typed, Clock::fromJSON(*clock)};
      }
  do {
    if (!s.isNull(7)) state.rows.push_back(s.integer(7));
  } while (s.step() == SQLITE_ROW);
  return state;
}

// Replaces the whole Z_SYNCOBJ row. Local row mappings are not written here (see mapRow), and
// `known` is not stored. Names for the root, the entity and every clock machine are registered
// first. An empty entity is stored as the root's name.
bool SyncDatabase::saveObjectState(const ObjectIdentity& object, const ObjectState& state) {
  std::optional<std::int64_t> rootID = nameID(object.root, true),
                              entityID = nameID(state.entity.empty() ? object.root : state.entity, true);
  auto machine = [&](const Clock& clock) {
    std::optional<std::int64_t> id = clock.isNone() ? std::nullopt : nameID(clock.machine, true);
    return id ? base::Value(*id) : base::Value();
  };
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> clocks;
  for (const auto& [key, clock] : state.clocks) {
    std::optional<std::int64_t> id = nameID(clock.machine, true);
    if (!id) return false;
    clocks[key] = {clock.counter, *id};
  }
  if (!rootID || !entityID) return false;
  // Stored as {"key": {"value": ..., "clock": ...}}, the shape objectState parses back; no ghost
  // stores NULL.
  base::Value ghost;
  if (!state.ghost.empty()) {
    base::Dictionary d;
    for (const auto& [key, entry] : state.ghost) d[key] = base::Dictionary{{"value", entry.first}, {"clock", entry.second.toJSON()}};
    ghost = base::Value(d).toJSON();
  }
  const base::Value none;
  // A none born or died clock stores NULL in both its counter and machine columns, which
  // objectState reads back as none.
  return db_->run(
      "INSERT OR REPLACE INTO Z_SYNCOBJ (root, gid, entity, bornC, bornM, diedC, diedM, clocks, ghost) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      *rootID, object.globalIdentifier, *entityID, state.born.isNone() ? none : base::Value(state.born.counter), machine(state.born),
      state.died.isNone() ? none : base::Value(state.died.counter), machine(state.died),
      clocks.empty() ? none : base::Value(encodeClocks(clocks)), ghost);
}

// Names are resolved after the scan ends, so nameOf's own queries never run inside the scan
// callback.
std::optional<std::vector<ObjectIdentity>> SyncDatabase::allObjects() {
  std::vector<std::pair<std::int64_t, std::string>> ids;
  if (!db_->each("SELECT root, gid FROM Z_SYNCOBJ", [&](const sql::Statement& s) { ids.emplace_back(s.integer(0), s.text(1)); }))
    return std::nullopt;
  std::vector<ObjectIdentity> out;
  out.reserve(ids.size());
  for (auto& [root, gid] : ids) out.push_back({nameOf(root), std::move(gid)});
  return out;
}

// An unregistered root has nothing stored and counts as success. Row mappings and pending links of
// the object are left as they are.
bool SyncDatabase::removeObjectState(const ObjectIdentity& object) {
  std::optional<std::int64_t> rootID = nameID(object.root, false);
  return !rootID || db_->run("DELETE FROM Z_SYNCOBJ WHERE root = ? AND gid = ?", *rootID, object.globalIdentifier);
}

// Row keys in ascending order; empty for an unregistered root, and also when the query fails,
// since the scan's result is not checked.
std::vector<std::int64_t> SyncDatabase::rowsOf(const ObjectIdentity& object) {
  std::vector<std::int64_t> out;
  if (std::optional<std::int64_t> rootID = nameID(object.root, false))
    db_->each("SELECT pk FROM Z_SYNCROW WHERE root = ? AND gid = ? ORDER BY pk", [&](const sql::Statement& s) { out.push_back(s.integer(0)); },
              *rootID, object.globalIdentifier);
  return out;
}

std::optional<std::string> SyncDatabase::identifierOfRow(const std::string& root, std::int64_t pk) {
  std::optional<std::int64_t> rootID = nameID(root, false);
  std::optional<base::Value> gid = rootID ? db_->value("SELECT gid FROM Z_SYNCROW WHERE root = ? AND pk = ?", *rootID, pk) : std::nullopt;
  return gid && gid->string() ? std::optional<std::string>(*gid->string()) : std::nullopt;
}

// (root, pk) is the key of Z_SYNCROW, so a local row maps to one object at a time and mapping it
// again moves it. Several rows may map to one object.
bool SyncDatabase::mapRow(const ObjectIdentity& object, std::int64_t pk) {
  std::optional<std::int64_t> rootID = nameID(object.root, true);
  return rootID && db_->run("INSERT OR REPLACE INTO Z_SYNCROW (root, pk, gid) VALUES (?, ?, ?)", *rootID, pk, object.globalIdentifier);
}

bool SyncDatabase::unmapRow(const std::string& root, std::int64_t pk) {
  std::optional<std::int64_t> rootID = nameID(root, false);
  return !rootID || db_->run("DELETE FROM Z_SYNCROW WHERE root = ? AND pk = ?", *rootID, pk);
}

// Reads the hierarchy's single table, so rows of every sub-entity are included, in ascending key
// order.
std::optional<std::vector<std::int64_t>> SyncDatabase::allRows(const store::Entity& root) {
  std::vector<std::int64_t> out;
  if (!db_->each("SELECT " + std::string(store::kPrimaryKeyColumn) + " FROM " + sql::quoted(root.name()) + " ORDER BY " +
                     store::kPrimaryKeyColumn,
                 [&](const sql::Statement& s) { out.push_back(s.integer(0)); }))
    return std::nullopt;
  return out;
}

// The inverse's destination is the entity that holds the to-one column. The query reads that
// entity's hierarchy table, matches the column against pk and keeps rows of that entity or its
// sub-entities. For a to-one Book.series and a series row 7, this gives the Book rows whose series
// column is 7.
std::vector<std::int64_t> SyncDatabase::rowsReferencing(const store::Relationship& toOne, std::int64_t pk) {
  std::vector<std::int64_t> out;
  const store::Entity& source = *toOne.inverse->destination;
  const store::Hierarchy& h = source.hierarchy();
  db_->each("SELECT " + std::string(store::kPrimaryKeyColumn) + " FROM " + sql::quoted(h.root->name()) + " WHERE " +
                sql::quoted(h.columns[toOne.column].name) + " = ? AND " + store::kEntityColumn + " IN (" + entityNames(source) +
                ") ORDER BY " + store::kPrimaryKeyColumn,
            [&](const sql::Statement& s) { out.push_back(s.integer(0)); }, pk);
  return out;
}

// Ties in the attribute are broken by global identifier and then by row key. Rows without a
// mapping get an empty identifier, which SQLite sorts first among equal values. Rows whose entity
// name the model does not know are skipped.
std::vector<OrdinalRow> SyncDatabase::ordinalRows(const store::Entity& entity, const store::Attribute& attribute) {
  std::vector<OrdinalRow> out;
  const std::string column = sql::quoted(attribute.name);
  db_->each("SELECT t.Z_PK, t.Z_ENT, t." + column + ", r.gid FROM " + sql::quoted(entity.root()->name()) +
                " AS t LEFT JOIN Z_SYNCROW AS r ON r.root = ? AND r.pk = t.Z_PK WHERE t.Z_ENT IN (" + entityNames(entity) +
                ") ORDER BY t." + column + ", r.gid, t.Z_PK",
            [&](const sql::Statement& s) {
              if (const store::Entity* rowEntity = model_->entity(s.text(1)))
                out.push_back({s.integer(0), rowEntity, s.value(2).integer().value_or(0), s.text(3)});
            },
            nameID(entity.root()->name(), false).value_or(-1));
  return out;
}

// Looks for another row of the hierarchy whose column equals the value. A failed query also
// answers true.
bool SyncDatabase::valueTakenByAnotherRow(const store::Entity& root, const std::string& key, const base::Value& value,
                                          std::int64_t except) {
  std::optional<base::Value> found = db_->value("SELECT 1 FROM " + sql::quoted(root.name()) + " WHERE " + sql::quoted(key) +
                                                    " = ? AND " + store::kPrimaryKeyColumn + " != ? LIMIT 1",
                                                value, except);
  return !found || !found->isNull();  // when in doubt, the value is not taken over
}

// One target per (root, gid, key); setting a link again replaces its target. Names are stored as
// text, not as name ids.
bool SyncDatabase::setPendingLink(const PendingLink& from, const ObjectIdentity& target) {
  return db_->run("INSERT OR REPLACE INTO Z_SYNCLINK (root, gid, key, targetRoot, targetGid) VALUES (?, ?, ?, ?, ?)", from.from.root,
                  from.from.globalIdentifier, from.key, target.root, target.globalIdentifier);
}

bool SyncDatabase::removePendingLink(const PendingLink& from) {
  return db_->run("DELETE FROM Z_SYNCLINK WHERE root = ? AND gid = ? AND key = ?", from.from.root, from.from.globalIdentifier, from.key);
}

// None both when no link is recorded and when the query fails.
std::optional<ObjectIdentity> SyncDatabase::pendingLinkTarget(const PendingLink& from) {
  std::optional<ObjectIdentity> target;
  db_->each("SELECT targetRoot, targetGid FROM Z_SYNCLINK WHERE root = ? AND gid = ? AND key = ?",
            [&](const sql::Statement& s) { target = ObjectIdentity{s.text(0), s.text(1)}; }, from.from.root, from.from.globalIdentifier,
            from.key);
  return target;
}

std::vector<PendingLink> SyncDatabase::pendingLinksTo(const ObjectIdentity& target) {
  std::vector<PendingLink> out;
  db_->each("SELECT root, gid, key FROM Z_SYNCLINK WHERE targetRoot = ? AND targetGid = ?",
            [&](const sql::Statement& s) { out.push_back({{s.text(0), s.text(1)}, s.text(2)}); }, target.root, target.globalIdentifier);
  return out;
}

bool SyncDatabase::removePendingLinksOf(const ObjectIdentity& object) {
  return db_->run("DELETE FROM Z_SYNCLINK WHERE root = ? AND gid = ?", object.root, object.globalIdentifier);
}

std::optional<std::map<std::string, std::int64_t>> SyncDatabase::watermarks() {
  std::map<std::string, std::int64_t> out;
  if (!db_->each("SELECT machine, seq FROM Z_SYNCWATERMARK", [&](const sql::Statement& s) { out[s.text(0)] = s.integer(1); }))
    return std::nullopt;
  return out;
}

// A machine without a watermark row counts as mark 0. With mark 5, sequence 4 or 5 answers true
// without a second query, while 7 is looked up in Z_SYNCAPPLIED.
std::optional<bool> SyncDatabase::isApplied(const std::string& machine, std::int64_t seq) {
  std::optional<base::Value> mark = db_->value("SELECT seq FROM Z_SYNCWATERMARK WHERE machine = ?", machine);
  if (!mark) return std::nullopt;
  if (seq <= mark->integer().value_or(0)) return true;
  std::optional<base::Value> beyond = db_->value("SELECT 1 FROM Z_SYNCAPPLIED WHERE machine = ? AND seq = ?", machine, seq);
  if (!beyond) return std::nullopt;
  return !beyond->isNull();
}

// Never lowers the mark. With mark 3 and Z_SYNCAPPLIED holding 5, 6 and 8, raising to 4 walks on
// to 6, deletes the entries at or below 6 and stores 6, leaving 8 for later.
bool SyncDatabase::raiseWatermark(const std::string& machine, std::int64_t seq) {
  std::optional<base::Value> current = db_->value("SELECT seq FROM Z_SYNCWATERMARK WHERE machine = ?", machine);
  if (!current) return false;
  std::int64_t mark = std::max(current->integer().value_or(0), seq);
  // Change sets applied beyond the old gap now continue the run.
  for (;;) {
    std::optional<base::Value> next = db_->value("SELECT 1 FROM Z_SYNCAPPLIED WHERE machine = ? AND seq = ?", machine, mark + 1);
    if (!next) return false;
    if (next->isNull()) break;
    ++mark;
  }
  return db_->run("DELETE FROM Z_SYNCAPPLIED WHERE machine = ? AND seq <= ?", machine, mark) &&
         db_->run("INSERT OR REPLACE INTO Z_SYNCWATERMARK (machine, seq) VALUES (?, ?)", machine, mark);
}

// With mark 3: sequence 2 changes nothing, 4 raises the mark and sweeps in any contiguous entries
// above it, and 6 is recorded beyond the gap. Repeating a sequence is ignored.
bool SyncDatabase::markApplied(const std::string& machine, std::int64_t seq) {
  std::optional<base::Value> current = db_->value("SELECT seq FROM Z_SYNCWATERMARK WHERE machine = ?", machine);
  if (!current) return false;
  const std::int64_t mark = current->integer().value_or(0);
  if (seq <= mark) return true;
  if (seq == mark + 1) return raiseWatermark(machine, seq);
  return db_->run("INSERT OR IGNORE INTO Z_SYNCAPPLIED (machine, seq) VALUES (?, ?)", machine, seq);
}

std::optional<std::set<std::string>> SyncDatabase::writtenFiles() {
  std::set<std::string> out;
  if (!db_->each("SELECT name FROM Z_SYNCFILE", [&](const sql::Statement& s) { out.insert(s.text(0)); })) return std::nullopt;
  return out;
}

// Adding a name already present and removing an absent one both succeed.
bool SyncDatabase::setFileWritten(const std::string& name, bool written) {
  return db_->run(written ? "INSERT OR IGNORE INTO Z_SYNCFILE (name) VALUES (?)" : "DELETE FROM Z_SYNCFILE WHERE name = ?", name);
}

// The AUTOINCREMENT sequence gives the outgoing order that outgoing() reads back.
bool SyncDatabase::appendOutgoing(const Change& change) {
  return db_->run("INSERT INTO Z_SYNCOUTBOX (change) VALUES (?)", encodeChange(change).toJSON());
}

std::optional<std::vector<OutgoingChange>> SyncDatabase::outgoing() {
  std::vector<OutgoingChange> out;
  if (!db_->each("SELECT seq, change FROM Z_SYNCOUTBOX ORDER BY seq",
                 [&](const sql::Statement& s) {
                   std::optional<base::Value> json = base::Value::fromJSON(s.text(1));
                   // A change of an entity this model no longer has stays behind.
                   if (std::optional<Change> change = json ? decodeChange(*json, *model_) : std::nullopt)
                     out.push_back({s.integer(0), std::move(*change)});
                 }))
    return std::nullopt;
  return out;
}

// Deletes every queued row at or below the sequence, whether or not outgoing() returned it.
bool SyncDatabase::removeOutgoingThrough(std::int64_t sequence) {
  return db_->run("DELETE FROM Z_SYNCOUTBOX WHERE seq <= ?", sequence);
}

}  // namespace cloud
