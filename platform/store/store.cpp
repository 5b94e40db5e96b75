/*
 * Opens a store's SQLite file and brings its schema up to the model inside one immediate
 * transaction. The metadata table and journal come first, then the store identifier and previous
 * version, then, for each entity hierarchy, a table, any missing columns with their defaults and
 * the model's indexes. Only additions are made, so opening an older file keeps its data. The
 * localized collation is registered on the connection before migration, and URI representations
 * resolve only against the identifier read here.
 */
#include "platform/store/store.h"

#include <cstdio>
#include <set>

#include "platform/base/uuid.h"
#include "platform/store/journal.h"
#include "platform/store/sort_descriptor.h"

namespace store {

namespace {

// SQLite passes each text as a byte length and a pointer with no terminating zero, so both are
// wrapped as string_views; the first argument is the null context given at registration.
int collateLocalized(void*, int lengthA, const void* a, int lengthB, const void* b) {
  return localizedStandardCompare(std::string_view(static_cast<const char*>(a), lengthA),
                                  std::string_view(static_cast<const char*>(b), lengthB));
}

// Used for DEFAULT clauses, which take no bound parameters. With %.17g, 0.1 prints as
// 0.10000000000000001, so the double reads back exactly; O'Neil becomes 'O''Neil'. Kinds not
// listed become NULL.
std::string sqlLiteral(const base::Value& v) {
  switch (v.type()) {
    case base::Value::Type::Bool:
    case base::Value::Type::Integer: return std::to_string(*v.integer());
    case base::Value::Type::Real: {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%.17g", *v.real());
      return buffer;
    }
    case base::Value::Type::String: {
      std::string out = "'";
      for (char c : *v.string()) out += c == '\'' ? std::string("''") : std::string(1, c);
      return out + "'";
    }
    default: return "NULL";
  }
}

// Declared types give each column the affinity its values have, so that joins on row keys and
// comparisons with bound parameters can use the indexes.
const char* sqlType(const Column& column) {
  // A to-one column holds the target's row key.
  if (column.isToOne) return "INTEGER";
  switch (column.type) {
    case AttributeType::String: return "TEXT";
    case AttributeType::Real:
    case AttributeType::Date: return "REAL";
    case AttributeType::Binary:
    case AttributeType::Transformable: return "BLOB";
    default: return "INTEGER";
  }
}

}  // namespace

std::shared_ptr<Store> Store::open(std::shared_ptr<const Model> model, const std::filesystem::path& path,
                                   base::Error* error) {
  return open(std::move(model), path, false, error);
}

std::shared_ptr<Store> Store::openWithFreshIdentifier(std::shared_ptr<const Model> model,
                                                      const std::filesystem::path& path, base::Error* error) {
  return open(std::move(model), path, true, error);
}

std::shared_ptr<Store> Store::open(std::shared_ptr<const Model> model, const std::filesystem::path& path,
                                   bool freshIdentifier, base::Error* error) {
  auto fail = [&](const std::string& reason) -> std::shared_ptr<Store> {
    if (error) *error = base::Error{kStoreErrorDomain, 1, {{base::kLocalizedDescriptionKey, reason}}};
    return nullptr;
  };
  if (!model) return fail("no model");
  auto store = std::shared_ptr<Store>(new Store);
  store->model_ = std::move(model);
  store->path_ = path;
  std::string reason;
  store->db_ = sql::Database::open(path, &reason);
  if (!store->db_) return fail("cannot open " + path.string() + ": " + reason);
  store->rows_ = std::make_unique<RowWriter>(*store->db_, store->model_);
  // Registered before any statement of the store runs, so SQL naming kLocalizedCollation can be
  // prepared on this connection.
  sqlite3_create_collation_v2(store->db_->raw(), kLocalizedCollation, SQLITE_UTF8, nullptr, collateLocalized, nullptr);
  if (!store->migrate(freshIdentifier, &reason)) return fail("cannot prepare " + path.string() + ": " + reason);
  return store;
}

bool Store::migrate(bool freshIdentifier, std::string* failure) {
  sql::Database& db = *db_;
  auto failed = [&] {
    *failure = db.lastError();
    return false;
  };
  // If any step below returns early, the transaction's destructor rolls back every addition made
  // so far.
  sql::Transaction transaction(db);
  if (!transaction) return failed();
  if (!db.exec("CREATE TABLE IF NOT EXISTS Z_METADATA (key TEXT PRIMARY KEY, value)") || !prepareJournal(db)) return failed();

  auto readMetadata = [&](const char* key) { return db.value("SELECT value FROM Z_METADATA WHERE key = ?", key); };
  auto writeMetadata = [&](const char* key, const base::Value& value) {
    return db.run("INSERT OR REPLACE INTO Z_METADATA (key, value) VALUES (?, ?)", key, value);
  };

  // A nullopt means a failed query. On a file with no row, each read gives a null Value: string()
  // is then empty, so a fresh UUID is made, and the version reads as 0.
  std::optional<base::Value> uuid = readMetadata("uuid"), version = readMetadata("version");
  if (!uuid || !version) return failed();
  if (!uuid->string() || freshIdentifier) {
    uuid = base::UUID().UUIDString();
    if (!writeMetadata("uuid", *uuid)) return failed();
  }
  identifier_ = *uuid->string();
  previousVersion_ = version->integer().value_or(0);

  for (const auto& hierarchy : model_->hierarchies()) {
    const std::string table = sql::quoted(hierarchy->root->name());
    // AUTOINCREMENT: a row key is never handed out twice, so a stale object ID cannot name a new record.
    if (!db.exec("CREATE TABLE IF NOT EXISTS " + table + " (" + kPrimaryKeyColumn + " INTEGER PRIMARY KEY AUTOINCREMENT, " +
                 kEntityColumn + " TEXT NOT NULL)"))
      return failed();
    std::set<std::string> existing;
    if (!db.each("SELECT name FROM pragma_table_info(?)", [&](const sql::Statement& s) { existing.insert(s.text(0)); },
                 hierarchy->root->name()))
      return failed();
    for (const Column& column : hierarchy->columns) {
      // A column already present is kept as it is; its type and default are never altered.
      if (existing.count(column.name)) continue;
      std::string definition = "ALTER TABLE " + table + " ADD COLUMN " + sql::quoted(column.name) + " " + sqlType(column);
      // The DEFAULT comes from the first member, root first, whose attribute of that name has a
      // non-null default, so existing rows read that value rather than null.
      if (!column.isToOne)
        for (const Entity* member : hierarchy->root->selfAndSubentities())
          if (const Attribute* a = member->attribute(column.name); a && !a->defaultValue.isNull()) {
            definition += " DEFAULT " + sqlLiteral(a->defaultValue);
            break;
          }
      if (!db.exec(definition)) return failed();
    }
    for (const std::vector<int>& index : hierarchy->indexes) {
      // Root Book with columns title and author gives index "Book_title_author" on ("title",
      // "author"); IF NOT EXISTS makes a reopening leave it alone.
      std::string name = hierarchy->root->name(), columns;
      for (int c : index) {
        name += "_" + hierarchy->columns[c].name;
        columns += (columns.empty() ? "" : ", ") + sql::quoted(hierarchy->columns[c].name);
      }
      if (!db.exec("CREATE INDEX IF NOT EXISTS " + sql::quoted(name) + " ON " + table + " (" + columns + ")"))
        return failed();
    }
  }
  // The stored version only rises: opening with an older model leaves the higher number in place.
  if (model_->version() > previousVersion_ && !writeMetadata("version", base::Value(model_->version()))) return failed();
  // commit also fails when any statement inside failed, so a half-migrated file is rolled back.
  if (!writeMetadata("model", model_->name()) || !transaction.commit()) return failed();
  return true;
}

std::optional<ObjectID> Store::managedObjectIDForURIRepresentation(const base::URL& uri) const {
  std::optional<ObjectURI> parts = parseObjectURI(uri);
  // A URI of another store yields no ID, including one handed out before openWithFreshIdentifier
  // gave this file a new UUID.
  if (!parts || parts->storeIdentifier != identifier_) return std::nullopt;
  const Entity* entity = model_->entity(parts->entityName);
  if (!entity) return std::nullopt;
  return ObjectID{entity, identifier_, parts->primaryKey, 0};
}

base::Error Store::lastError(std::int64_t code) const {
  // Wraps the connection's last message under the given code.
  return base::Error{kStoreErrorDomain, code, {{base::kLocalizedDescriptionKey, db_->lastError()}}};
}

}  // namespace store
