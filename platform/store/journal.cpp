#include "platform/store/journal.h"

#include <set>

namespace store {

namespace {

constexpr const char* kEnabledKey = "journal";

base::Value optionalText(const std::optional<std::string>& text) { return text ? base::Value(*text) : base::Value(); }

}  // namespace

bool prepareJournal(sql::Database& db) {
  if (!db.exec("CREATE TABLE IF NOT EXISTS Z_JOURNAL (Z_PK INTEGER PRIMARY KEY AUTOINCREMENT, entity TEXT NOT NULL, "
               "globalIdentifier TEXT, change TEXT NOT NULL, keys TEXT NOT NULL, date REAL NOT NULL)"))
    return false;
  std::set<std::string> existing;
  {
    sql::Statement info = db.prepare("SELECT name FROM pragma_table_info('Z_JOURNAL')");
    if (!info) return false;
    while (info.step() == SQLITE_ROW) existing.insert(*info.value(0).string());
  }
  for (const char* column : {"primaryKey INTEGER", "vals TEXT", "origin TEXT"}) {
    std::string name(column, std::string_view(column).find(' '));
    if (!existing.count(name) && !db.exec(std::string("ALTER TABLE Z_JOURNAL ADD COLUMN ") + column)) return false;
  }
  return true;
}

bool isJournalEnabled(sql::Database& db) {
  sql::Statement s = db.prepare("SELECT value FROM Z_METADATA WHERE key = ?");
  if (!s) return false;
  s.bind(1, kEnabledKey);
  return s.step() == SQLITE_ROW && s.value(0).integer().value_or(0) != 0;
}

bool setJournalEnabled(sql::Database& db, bool enabled) {
  sql::Statement s = db.prepare("INSERT OR REPLACE INTO Z_METADATA (key, value) VALUES (?, ?)");
  if (!s) return false;
  s.bind(1, kEnabledKey);
  s.bind(2, base::Value(enabled ? 1 : 0));
  if (s.step() != SQLITE_DONE) return false;
  return enabled || db.exec("DELETE FROM Z_JOURNAL");
}

bool appendJournalEntry(sql::Database& db, const JournalEntry& entry) {
  sql::Statement s = db.prepare(
      "INSERT INTO Z_JOURNAL (entity, globalIdentifier, change, keys, date, primaryKey, vals, origin) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  if (!s) return false;
  s.bind(1, entry.entity);
  s.bind(2, optionalText(entry.globalIdentifier));
  s.bind(3, entry.change);
  s.bind(4, base::Value(base::Array(entry.keys.begin(), entry.keys.end())).toJSON());
  s.bind(5, entry.date);
  s.bind(6, base::Value(static_cast<long long>(entry.primaryKey)));
  s.bind(7, entry.values.empty() ? base::Value() : base::Value(base::Value(entry.values).toJSON()));
  s.bind(8, optionalText(entry.origin));
  return s.step() == SQLITE_DONE;
}

std::optional<std::vector<JournalEntry>> journalEntriesAfter(sql::Database& db, const Model& model, std::int64_t sequence,
                                                             bool localOnly) {
  sql::Statement s = db.prepare(std::string("SELECT Z_PK, entity, globalIdentifier, change, keys, date, primaryKey, vals, origin "
                                            "FROM Z_JOURNAL WHERE Z_PK > ?") +
                                (localOnly ? " AND origin IS NULL" : "") + " ORDER BY Z_PK");
  if (!s) return std::nullopt;
  s.bind(1, base::Value(static_cast<long long>(sequence)));
  std::vector<JournalEntry> entries;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    JournalEntry e;
    e.sequence = s.integer(0);
    e.entity = s.value(1).string() ? *s.value(1).string() : std::string();
    if (base::Value id = s.value(2); id.string()) e.globalIdentifier = *id.string();
    e.change = s.value(3).string() ? *s.value(3).string() : std::string();
    if (auto keys = base::Value::fromJSON(s.value(4).string() ? *s.value(4).string() : "[]"); keys && keys->array())
      for (const base::Value& key : *keys->array())
        if (key.string()) e.keys.push_back(*key.string());
    e.date = s.value(5).real().value_or(0);
    e.primaryKey = s.integer(6);
    if (base::Value origin = s.value(8); origin.string()) e.origin = *origin.string();
    const Entity* entity = model.entity(e.entity);
    std::optional<base::Value> values;
    if (base::Value text = s.value(7); text.string()) values = base::Value::fromJSON(*text.string());
    if (entity && values && values->dictionary())
      for (const auto& [key, json] : *values->dictionary()) {
        if (const Attribute* a = entity->attribute(key)) e.values[key] = attributeValueFromJSON(*a, json);
        else if (entity->relationship(key)) e.values[key] = json.string() ? json : base::Value();
      }
    entries.push_back(std::move(e));
  }
  if (rc != SQLITE_DONE) return std::nullopt;
  return entries;
}

bool removeJournalEntriesThrough(sql::Database& db, std::int64_t sequence) {
  sql::Statement s = db.prepare("DELETE FROM Z_JOURNAL WHERE Z_PK <= ?");
  if (!s) return false;
  s.bind(1, base::Value(static_cast<long long>(sequence)));
  return s.step() == SQLITE_DONE;
}

}  // namespace store
