#include "platform/cloud/sync_database.h"

#include "platform/store/fetch_sql.h"
#include "platform/store/store.h"

namespace cloud {

namespace sql = store::sql;

namespace {

base::Value integerValue(std::int64_t v) { return base::Value(static_cast<long long>(v)); }

std::string entityNames(const store::Entity& entity) {
  std::string names;
  for (const store::Entity* e : entity.selfAndSubentities()) names += (names.empty() ? "'" : ", '") + e->name() + "'";
  return names;  // entity names are identifiers
}

}  // namespace

std::unique_ptr<SyncDatabase> SyncDatabase::open(const std::filesystem::path& storePath, std::shared_ptr<const store::Model> model,
                                                 std::string* error) {
  auto db = std::unique_ptr<SyncDatabase>(new SyncDatabase);
  db->model_ = std::move(model);
  db->db_ = sql::Database::open(storePath, error);
  if (!db->db_ || !db->model_) return nullptr;
  if (!db->prepare()) {
    if (error) *error = db->db_->lastError();
    return nullptr;
  }
  return db;
}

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
             "CREATE TABLE IF NOT EXISTS Z_SYNCFILE (name TEXT PRIMARY KEY);");
}

std::optional<std::int64_t> SyncDatabase::nameID(const std::string& name, bool create) {
  if (auto it = nameIDs_.find(name); it != nameIDs_.end()) return it->second;
  sql::Statement find = db_->prepare("SELECT id FROM Z_SYNCNAME WHERE name = ?");
  if (!find) return std::nullopt;
  find.bind(1, name);
  std::optional<std::int64_t> id;
  if (find.step() == SQLITE_ROW) id = find.integer(0);
  if (!id && create) {
    sql::Statement add = db_->prepare("INSERT INTO Z_SYNCNAME (name) VALUES (?)");
    if (!add) return std::nullopt;
    add.bind(1, name);
    if (add.step() != SQLITE_DONE) return std::nullopt;
    id = db_->lastInsertRowID();
  }
  if (id) {
    nameIDs_[name] = *id;
    names_[*id] = name;
  }
  return id;
}

std::string SyncDatabase::nameOf(std::int64_t id) {
  if (auto it = names_.find(id); it != names_.end()) return it->second;
  sql::Statement find = db_->prepare("SELECT name FROM Z_SYNCNAME WHERE id = ?");
  if (!find) return {};
  find.bind(1, integerValue(id));
  if (find.step() != SQLITE_ROW) return {};
  std::string name = *find.value(0).string();
  nameIDs_[name] = id;
  names_[id] = name;
  return name;
}

std::string SyncDatabase::storeIdentifier() {
  sql::Statement s = db_->prepare("SELECT value FROM Z_METADATA WHERE key = 'uuid'");
  if (!s || s.step() != SQLITE_ROW) return {};
  base::Value v = s.value(0);
  return v.string() ? *v.string() : std::string();
}

bool SyncDatabase::begin() { return db_->exec("BEGIN IMMEDIATE"); }
bool SyncDatabase::commit() { return db_->exec("COMMIT"); }
void SyncDatabase::rollback() {
  db_->exec("ROLLBACK");
  // Names made in the transaction are gone with it.
  nameIDs_.clear();
  names_.clear();
}

base::Value SyncDatabase::meta(const std::string& key) {
  sql::Statement s = db_->prepare("SELECT value FROM Z_SYNCMETA WHERE key = ?");
  if (!s) return {};
  s.bind(1, key);
  return s.step() == SQLITE_ROW ? s.value(0) : base::Value();
}

std::string SyncDatabase::metaText(const std::string& key) {
  base::Value v = meta(key);
  return v.string() ? *v.string() : std::string();
}

bool SyncDatabase::setMeta(const std::string& key, const base::Value& value) {
  sql::Statement s = db_->prepare("INSERT OR REPLACE INTO Z_SYNCMETA (key, value) VALUES (?, ?)");
  if (!s) return false;
  s.bind(1, key);
  s.bind(2, value);
  return s.step() == SQLITE_DONE;
}

bool SyncDatabase::clearSyncState() {
  return db_->exec(
      "DELETE FROM Z_SYNCMETA; DELETE FROM Z_SYNCOBJ; DELETE FROM Z_SYNCROW; DELETE FROM Z_SYNCLINK; "
      "DELETE FROM Z_SYNCWATERMARK; DELETE FROM Z_SYNCAPPLIED; DELETE FROM Z_SYNCFILE;");
}

namespace {

// Attribute clocks as text, machines by their number: "key\x1fcounter\x1fmachine\x1e" for each.
// Read and written on every change applied, so kept short and away from a JSON parser.
std::string encodeClocks(const std::map<std::string, std::pair<std::int64_t, std::int64_t>>& clocks) {
  std::string out;
  for (const auto& [key, clock] : clocks)
    out += key + '\x1f' + std::to_string(clock.first) + '\x1f' + std::to_string(clock.second) + '\x1e';
  return out;
}

std::map<std::string, std::pair<std::int64_t, std::int64_t>> decodeClocks(std::string_view text) {
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> out;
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

ObjectState SyncDatabase::objectState(const std::string& root, const std::string& gid) {
  ObjectState state;
  std::optional<std::int64_t> rootID = nameID(root, false);
  if (!rootID) return state;
  sql::Statement s = db_->prepare(
      "SELECT o.entity, o.bornC, o.bornM, o.diedC, o.diedM, o.clocks, o.ghost, r.pk FROM Z_SYNCOBJ AS o "
      "LEFT JOIN Z_SYNCROW AS r ON r.root = o.root AND r.gid = o.gid WHERE o.root = ? AND o.gid = ? ORDER BY r.pk");
  if (!s) return state;
  s.bind(1, integerValue(*rootID));
  s.bind(2, gid);
  if (s.step() != SQLITE_ROW) return state;
  state.known = true;
  state.entity = s.isNull(0) ? std::string() : nameOf(s.integer(0));
  state.born = s.isNull(1) ? Clock() : Clock{s.integer(1), nameOf(s.integer(2))};
  state.died = s.isNull(3) ? Clock() : Clock{s.integer(3), nameOf(s.integer(4))};
  if (base::Value clocks = s.value(5); clocks.string())
    for (const auto& [key, clock] : decodeClocks(*clocks.string())) state.clocks[key] = Clock{clock.first, nameOf(clock.second)};
  const store::Entity* entity = model_->entity(state.entity);
  if (base::Value ghost = s.value(6); ghost.string() && entity)
    if (auto json = base::Value::fromJSON(*ghost.string()); json && json->dictionary())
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

bool SyncDatabase::saveObjectState(const std::string& root, const std::string& gid, const ObjectState& state) {
  std::optional<std::int64_t> rootID = nameID(root, true), entityID = nameID(state.entity.empty() ? root : state.entity, true);
  auto machine = [&](const Clock& clock) {
    std::optional<std::int64_t> id = clock.isNone() ? std::nullopt : nameID(clock.machine, true);
    return id ? integerValue(*id) : base::Value();
  };
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> clocks;
  for (const auto& [key, clock] : state.clocks)
    if (std::optional<std::int64_t> id = nameID(clock.machine, true)) clocks[key] = {clock.counter, *id};
  if (!rootID || !entityID) return false;
  sql::Statement s = db_->prepare(
      "INSERT OR REPLACE INTO Z_SYNCOBJ (root, gid, entity, bornC, bornM, diedC, diedM, clocks, ghost) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!s) return false;
  s.bind(1, integerValue(*rootID));
  s.bind(2, gid);
  s.bind(3, integerValue(*entityID));
  s.bind(4, state.born.isNone() ? base::Value() : integerValue(state.born.counter));
  s.bind(5, machine(state.born));
  s.bind(6, state.died.isNone() ? base::Value() : integerValue(state.died.counter));
  s.bind(7, machine(state.died));
  base::Value ghost;
  if (!state.ghost.empty()) {
    base::Dictionary d;
    for (const auto& [key, entry] : state.ghost) d[key] = base::Dictionary{{"value", entry.first}, {"clock", entry.second.toJSON()}};
    ghost = base::Value(d).toJSON();
  }
  s.bind(8, clocks.empty() ? base::Value() : base::Value(encodeClocks(clocks)));
  s.bind(9, ghost);
  return s.step() == SQLITE_DONE;
}

std::vector<std::pair<std::string, std::string>> SyncDatabase::allObjects() {
  std::vector<std::pair<std::int64_t, std::string>> ids;
  sql::Statement s = db_->prepare("SELECT root, gid FROM Z_SYNCOBJ");
  if (!s) return {};
  while (s.step() == SQLITE_ROW) ids.emplace_back(s.integer(0), *s.value(1).string());
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(ids.size());
  for (auto& [root, gid] : ids) out.emplace_back(nameOf(root), std::move(gid));
  return out;
}

bool SyncDatabase::removeObjectState(const std::string& root, const std::string& gid) {
  std::optional<std::int64_t> rootID = nameID(root, false);
  if (!rootID) return true;
  sql::Statement s = db_->prepare("DELETE FROM Z_SYNCOBJ WHERE root = ? AND gid = ?");
  if (!s) return false;
  s.bind(1, integerValue(*rootID));
  s.bind(2, gid);
  return s.step() == SQLITE_DONE;
}

std::vector<std::int64_t> SyncDatabase::rowsOf(const std::string& root, const std::string& gid) {
  std::vector<std::int64_t> out;
  std::optional<std::int64_t> rootID = nameID(root, false);
  sql::Statement s = db_->prepare("SELECT pk FROM Z_SYNCROW WHERE root = ? AND gid = ? ORDER BY pk");
  if (!rootID || !s) return out;
  s.bind(1, integerValue(*rootID));
  s.bind(2, gid);
  while (s.step() == SQLITE_ROW) out.push_back(s.integer(0));
  return out;
}

std::optional<std::string> SyncDatabase::identifierOfRow(const std::string& root, std::int64_t pk) {
  std::optional<std::int64_t> rootID = nameID(root, false);
  sql::Statement s = db_->prepare("SELECT gid FROM Z_SYNCROW WHERE root = ? AND pk = ?");
  if (!rootID || !s) return std::nullopt;
  s.bind(1, integerValue(*rootID));
  s.bind(2, integerValue(pk));
  if (s.step() != SQLITE_ROW) return std::nullopt;
  return *s.value(0).string();
}

bool SyncDatabase::mapRow(const std::string& root, std::int64_t pk, const std::string& gid) {
  std::optional<std::int64_t> rootID = nameID(root, true);
  sql::Statement s = db_->prepare("INSERT OR REPLACE INTO Z_SYNCROW (root, pk, gid) VALUES (?, ?, ?)");
  if (!rootID || !s) return false;
  s.bind(1, integerValue(*rootID));
  s.bind(2, integerValue(pk));
  s.bind(3, gid);
  return s.step() == SQLITE_DONE;
}

bool SyncDatabase::unmapRow(const std::string& root, std::int64_t pk) {
  std::optional<std::int64_t> rootID = nameID(root, false);
  if (!rootID) return true;
  sql::Statement s = db_->prepare("DELETE FROM Z_SYNCROW WHERE root = ? AND pk = ?");
  if (!s) return false;
  s.bind(1, integerValue(*rootID));
  s.bind(2, integerValue(pk));
  return s.step() == SQLITE_DONE;
}

const std::string& SyncDatabase::rowSelect(const store::Entity& root) {
  auto it = rowSelects_.find(&root);
  if (it == rowSelects_.end()) it = rowSelects_.emplace(&root, store::rowSelectSQL(root)).first;
  return it->second;
}

const std::string& SyncDatabase::rowUpdate(const store::Entity& entity, const std::vector<int>& columns) {
  auto key = std::make_pair(&entity.hierarchy(), columns);
  auto it = rowUpdates_.find(key);
  if (it == rowUpdates_.end()) it = rowUpdates_.emplace(key, store::rowUpdateSQL(entity.hierarchy(), columns)).first;
  return it->second;
}

std::optional<Row> SyncDatabase::readRow(const store::Entity& root, std::int64_t pk) {
  sql::Statement s = db_->prepare(rowSelect(root));
  if (!s) return std::nullopt;
  s.bind(1, integerValue(pk));
  if (s.step() != SQLITE_ROW) return std::nullopt;
  Row row;
  row.primaryKey = pk;
  base::Value name = s.value(1);
  row.entity = name.string() ? model_->entity(*name.string()) : nullptr;
  if (!row.entity || row.entity->root() != &root) return std::nullopt;
  const std::size_t count = root.hierarchy().columns.size();
  row.columns.reserve(count);
  for (std::size_t i = 0; i < count; ++i) row.columns.push_back(s.value(static_cast<int>(i) + 2));
  return row;
}

std::vector<std::int64_t> SyncDatabase::allRows(const store::Entity& root) {
  std::vector<std::int64_t> out;
  sql::Statement s = db_->prepare("SELECT " + std::string(store::kPrimaryKeyColumn) + " FROM " + sql::quoted(root.name()) +
                                  " ORDER BY " + store::kPrimaryKeyColumn);
  if (!s) return out;
  while (s.step() == SQLITE_ROW) out.push_back(s.integer(0));
  return out;
}

std::optional<std::int64_t> SyncDatabase::insertRow(const store::Entity& entity, const std::vector<base::Value>& columns) {
  const store::Hierarchy& h = entity.hierarchy();
  sql::Statement s = db_->prepare(store::rowInsertSQL(h));
  if (!s) return std::nullopt;
  s.bind(1, entity.name());
  for (std::size_t i = 0; i < h.columns.size(); ++i) s.bind(static_cast<int>(i) + 2, i < columns.size() ? columns[i] : base::Value());
  if (s.step() != SQLITE_DONE) return std::nullopt;
  return db_->lastInsertRowID();
}

bool SyncDatabase::updateRow(const store::Entity& entity, std::int64_t pk, const std::vector<int>& columns,
                             const std::vector<base::Value>& values) {
  if (columns.empty()) return true;
  sql::Statement s = db_->prepare(rowUpdate(entity, columns));
  if (!s) return false;
  int i = 1;
  for (const base::Value& v : values) s.bind(i++, v);
  s.bind(i, integerValue(pk));
  return s.step() == SQLITE_DONE;
}

bool SyncDatabase::deleteRow(const store::Entity& root, std::int64_t pk) {
  sql::Statement s = db_->prepare(store::rowDeleteSQL(root));
  if (!s) return false;
  s.bind(1, integerValue(pk));
  return s.step() == SQLITE_DONE;
}

std::vector<std::int64_t> SyncDatabase::rowsReferencing(const store::Relationship& toOne, std::int64_t pk) {
  std::vector<std::int64_t> out;
  const store::Entity& source = *toOne.inverse->destination;
  const store::Hierarchy& h = source.hierarchy();
  sql::Statement s = db_->prepare("SELECT " + std::string(store::kPrimaryKeyColumn) + " FROM " + sql::quoted(h.root->name()) +
                                  " WHERE " + sql::quoted(h.columns[toOne.column].name) + " = ? AND " + store::kEntityColumn +
                                  " IN (" + entityNames(source) + ") ORDER BY " + store::kPrimaryKeyColumn);
  if (!s) return out;
  s.bind(1, integerValue(pk));
  while (s.step() == SQLITE_ROW) out.push_back(s.integer(0));
  return out;
}

std::vector<OrdinalRow> SyncDatabase::ordinalRows(const store::Entity& entity, const store::Attribute& attribute) {
  std::vector<OrdinalRow> out;
  const std::string column = sql::quoted(attribute.name);
  sql::Statement s = db_->prepare("SELECT t.Z_PK, t.Z_ENT, t." + column + ", r.gid FROM " + sql::quoted(entity.root()->name()) +
                                  " AS t LEFT JOIN Z_SYNCROW AS r ON r.root = ? AND r.pk = t.Z_PK WHERE t.Z_ENT IN (" +
                                  entityNames(entity) + ") ORDER BY t." + column + ", r.gid, t.Z_PK");
  if (!s) return out;
  s.bind(1, integerValue(nameID(entity.root()->name(), false).value_or(-1)));
  while (s.step() == SQLITE_ROW) {
    base::Value name = s.value(1), gid = s.value(3);
    const store::Entity* rowEntity = name.string() ? model_->entity(*name.string()) : nullptr;
    if (rowEntity)
      out.push_back({s.integer(0), rowEntity, s.value(2).integer().value_or(0), gid.string() ? *gid.string() : std::string()});
  }
  return out;
}

bool SyncDatabase::valueTakenByAnotherRow(const store::Entity& root, const std::string& key, const base::Value& value,
                                          std::int64_t except) {
  sql::Statement s = db_->prepare("SELECT 1 FROM " + sql::quoted(root.name()) + " WHERE " + sql::quoted(key) + " = ? AND " +
                                  store::kPrimaryKeyColumn + " != ? LIMIT 1");
  if (!s) return true;  // when in doubt, the value is not taken over
  s.bind(1, value);
  s.bind(2, integerValue(except));
  return s.step() == SQLITE_ROW;
}

bool SyncDatabase::setPendingLink(const PendingLink& from, const std::string& targetRoot, const std::string& targetGid) {
  sql::Statement s = db_->prepare("INSERT OR REPLACE INTO Z_SYNCLINK (root, gid, key, targetRoot, targetGid) VALUES (?, ?, ?, ?, ?)");
  if (!s) return false;
  s.bind(1, from.root);
  s.bind(2, from.globalIdentifier);
  s.bind(3, from.key);
  s.bind(4, targetRoot);
  s.bind(5, targetGid);
  return s.step() == SQLITE_DONE;
}

bool SyncDatabase::removePendingLink(const PendingLink& from) {
  sql::Statement s = db_->prepare("DELETE FROM Z_SYNCLINK WHERE root = ? AND gid = ? AND key = ?");
  if (!s) return false;
  s.bind(1, from.root);
  s.bind(2, from.globalIdentifier);
  s.bind(3, from.key);
  return s.step() == SQLITE_DONE;
}

std::optional<std::pair<std::string, std::string>> SyncDatabase::pendingLinkTarget(const PendingLink& from) {
  sql::Statement s = db_->prepare("SELECT targetRoot, targetGid FROM Z_SYNCLINK WHERE root = ? AND gid = ? AND key = ?");
  if (!s) return std::nullopt;
  s.bind(1, from.root);
  s.bind(2, from.globalIdentifier);
  s.bind(3, from.key);
  if (s.step() != SQLITE_ROW) return std::nullopt;
  return std::make_pair(*s.value(0).string(), *s.value(1).string());
}

std::vector<PendingLink> SyncDatabase::pendingLinksTo(const std::string& targetRoot, const std::string& targetGid) {
  std::vector<PendingLink> out;
  sql::Statement s = db_->prepare("SELECT root, gid, key FROM Z_SYNCLINK WHERE targetRoot = ? AND targetGid = ?");
  if (!s) return out;
  s.bind(1, targetRoot);
  s.bind(2, targetGid);
  while (s.step() == SQLITE_ROW) out.push_back({*s.value(0).string(), *s.value(1).string(), *s.value(2).string()});
  return out;
}

bool SyncDatabase::removePendingLinksOf(const std::string& root, const std::string& gid) {
  sql::Statement s = db_->prepare("DELETE FROM Z_SYNCLINK WHERE root = ? AND gid = ?");
  if (!s) return false;
  s.bind(1, root);
  s.bind(2, gid);
  return s.step() == SQLITE_DONE;
}

std::map<std::string, std::int64_t> SyncDatabase::watermarks() {
  std::map<std::string, std::int64_t> out;
  sql::Statement s = db_->prepare("SELECT machine, seq FROM Z_SYNCWATERMARK");
  if (!s) return out;
  while (s.step() == SQLITE_ROW) out[*s.value(0).string()] = s.integer(1);
  return out;
}

bool SyncDatabase::isApplied(const std::string& machine, std::int64_t seq) {
  auto marks = watermarks();
  if (auto it = marks.find(machine); it != marks.end() && seq <= it->second) return true;
  sql::Statement s = db_->prepare("SELECT 1 FROM Z_SYNCAPPLIED WHERE machine = ? AND seq = ?");
  if (!s) return false;
  s.bind(1, machine);
  s.bind(2, integerValue(seq));
  return s.step() == SQLITE_ROW;
}

bool SyncDatabase::raiseWatermark(const std::string& machine, std::int64_t seq) {
  std::int64_t mark = 0;
  if (auto marks = watermarks(); marks.count(machine)) mark = marks[machine];
  mark = std::max(mark, seq);
  // Change sets applied beyond the old gap now continue the run.
  for (;;) {
    sql::Statement next = db_->prepare("SELECT 1 FROM Z_SYNCAPPLIED WHERE machine = ? AND seq = ?");
    if (!next) return false;
    next.bind(1, machine);
    next.bind(2, integerValue(mark + 1));
    if (next.step() != SQLITE_ROW) break;
    ++mark;
  }
  sql::Statement prune = db_->prepare("DELETE FROM Z_SYNCAPPLIED WHERE machine = ? AND seq <= ?");
  sql::Statement set = db_->prepare("INSERT OR REPLACE INTO Z_SYNCWATERMARK (machine, seq) VALUES (?, ?)");
  if (!prune || !set) return false;
  prune.bind(1, machine);
  prune.bind(2, integerValue(mark));
  set.bind(1, machine);
  set.bind(2, integerValue(mark));
  return prune.step() == SQLITE_DONE && set.step() == SQLITE_DONE;
}

bool SyncDatabase::markApplied(const std::string& machine, std::int64_t seq) {
  std::int64_t mark = 0;
  if (auto marks = watermarks(); marks.count(machine)) mark = marks[machine];
  if (seq <= mark) return true;
  if (seq == mark + 1) return raiseWatermark(machine, seq);
  sql::Statement s = db_->prepare("INSERT OR IGNORE INTO Z_SYNCAPPLIED (machine, seq) VALUES (?, ?)");
  if (!s) return false;
  s.bind(1, machine);
  s.bind(2, integerValue(seq));
  return s.step() == SQLITE_DONE;
}

std::set<std::string> SyncDatabase::writtenFiles() {
  std::set<std::string> out;
  sql::Statement s = db_->prepare("SELECT name FROM Z_SYNCFILE");
  if (!s) return out;
  while (s.step() == SQLITE_ROW) out.insert(*s.value(0).string());
  return out;
}

bool SyncDatabase::setFileWritten(const std::string& name, bool written) {
  sql::Statement s = db_->prepare(written ? "INSERT OR IGNORE INTO Z_SYNCFILE (name) VALUES (?)" : "DELETE FROM Z_SYNCFILE WHERE name = ?");
  if (!s) return false;
  s.bind(1, name);
  return s.step() == SQLITE_DONE;
}

}  // namespace cloud
