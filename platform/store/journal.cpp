/*
 * Keeps the change journal in one SQLite database: entries are rows of Z_JOURNAL, and the on
 * switch, clock counter and machine id are rows of Z_METADATA. Appending reads the clock, stamps
 * each entry with the next counter, inserts the rows and only then stores the last counter, so the
 * reads and writes must share the caller's transaction. Reading turns the JSON columns back into
 * values through the model. Removal drops entries by Z_PK, which serves as the entry's sequence.
 */
#include "platform/store/journal.h"

#include <set>

namespace store {

namespace {

constexpr const char* kEnabledKey = "journal";
constexpr const char* kClockKey = "journalClock";
constexpr const char* kMachineKey = "journalMachine";

// A missing text becomes a null value, so the column is stored as NULL.
base::Value optionalText(const std::optional<std::string>& text) { return text ? base::Value(*text) : base::Value(); }

std::optional<base::Value> metadata(sql::Database& db, const char* key) {
  return db.value("SELECT value FROM Z_METADATA WHERE key = ?", key);
}

bool setMetadata(sql::Database& db, const char* key, const base::Value& value) {
  return db.run("INSERT OR REPLACE INTO Z_METADATA (key, value) VALUES (?, ?)", key, value);
}

}  // namespace

bool prepareJournal(sql::Database& db) {
  if (!db.exec("CREATE TABLE IF NOT EXISTS Z_JOURNAL (Z_PK INTEGER PRIMARY KEY AUTOINCREMENT, entity TEXT NOT NULL, "
               "globalIdentifier TEXT, change TEXT NOT NULL, keys TEXT NOT NULL, date REAL NOT NULL)"))
    return false;
  std::set<std::string> existing;
  if (!db.each("SELECT name FROM pragma_table_info('Z_JOURNAL')", [&](const sql::Statement& s) { existing.insert(s.text(0)); }))
    return false;
  for (const char* column : {"primaryKey INTEGER", "vals TEXT", "origin TEXT", "stampC INTEGER", "stampM TEXT"}) {
    // The column name is the text before the first space, e.g. "vals" from "vals TEXT". It is
    // matched against the existing columns so each one is added only once.
    std::string name(column, std::string_view(column).find(' '));
    if (!existing.count(name) && !db.exec(std::string("ALTER TABLE Z_JOURNAL ADD COLUMN ") + column)) return false;
  }
  return true;
}

std::optional<bool> isJournalEnabled(sql::Database& db) {
  std::optional<base::Value> enabled = metadata(db, kEnabledKey);
  if (!enabled) return std::nullopt;
  // A stored value that is not an integer reads as off.
  return enabled->integer().value_or(0) != 0;
}

bool setJournalEnabled(sql::Database& db, bool enabled) {
  // Enabling only writes the flag. Disabling writes it and then deletes every entry, and fails if
  // either step fails.
  return setMetadata(db, kEnabledKey, enabled ? 1 : 0) && (enabled || db.exec("DELETE FROM Z_JOURNAL"));
}

std::optional<Clock> journalClock(sql::Database& db) {
  // The machine id is read only when a counter was found, and a reading needs both.
  std::optional<base::Value> counter = metadata(db, kClockKey), machine = counter ? metadata(db, kMachineKey) : std::nullopt;
  if (!machine) return std::nullopt;
  // A counter that is not an integer reads as 0, and a machine that is not text reads as empty.
  return Clock{counter->integer().value_or(0), machine->string() ? *machine->string() : std::string()};
}

bool setJournalMachine(sql::Database& db, const std::string& machine) { return setMetadata(db, kMachineKey, machine); }

bool raiseJournalClock(sql::Database& db, std::int64_t counter) {
  std::optional<Clock> clock = journalClock(db);
  // Writes nothing when the clock is already at or past `counter`: a clock at 9 raised to 7 stays
  // at 9. Fails when the clock cannot be read.
  return clock && (clock->counter >= counter || setMetadata(db, kClockKey, counter));
}

bool appendJournalEntries(sql::Database& db, std::vector<JournalEntry> entries) {
  if (entries.empty()) return true;
  std::optional<Clock> clock = journalClock(db);
  if (!clock) return false;
  for (JournalEntry& entry : entries) {
    // Stamps continue from the stored counter. With the clock at 5, three entries get 6, 7 and 8,
    // and 8 is stored at the end. A failed insert returns before the counter is stored.
    entry.stamp = Clock{++clock->counter, clock->machine};
    // Keys are written as a JSON array, and values as a JSON object or NULL when there are none.
    if (!db.run("INSERT INTO Z_JOURNAL (entity, globalIdentifier, change, keys, date, primaryKey, vals, origin, stampC, stampM) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                entry.entity, optionalText(entry.globalIdentifier), entry.change,
                base::Value(base::Array(entry.keys.begin(), entry.keys.end())).toJSON(), entry.date, entry.primaryKey,
                entry.values.empty() ? base::Value() : base::Value(base::Value(entry.values).toJSON()), optionalText(entry.origin),
                entry.stamp.counter, entry.stamp.machine))
      return false;
  }
  return setMetadata(db, kClockKey, clock->counter);
}

std::optional<std::vector<JournalEntry>> journalEntriesAfter(sql::Database& db, const Model& model, std::int64_t sequence) {
  std::vector<JournalEntry> entries;
  auto read = [&](const sql::Statement& s) {
    JournalEntry e;
    e.sequence = s.integer(0);
    e.entity = s.text(1);
    if (!s.isNull(2)) e.globalIdentifier = s.text(2);
    e.change = s.text(3);
    // A NULL keys column reads as no keys, and keys that are not strings are dropped.
    if (auto keys = base::Value::fromJSON(s.isNull(4) ? "[]" : s.text(4)); keys && keys->array())
      for (const base::Value& key : *keys->array())
        if (key.string()) e.keys.push_back(*key.string());
    e.date = s.value(5).real().value_or(0);
    e.primaryKey = s.integer(6);
    if (!s.isNull(8)) e.origin = s.text(8);
    // An entry without stampC keeps the none clock.
    if (!s.isNull(9)) e.stamp = Clock{s.integer(9), s.text(10)};
    const Entity* entity = model.entity(e.entity);
    std::optional<base::Value> values;
    if (!s.isNull(7)) values = base::Value::fromJSON(s.text(7));
    // Values are kept only for an entity the model knows. Attributes are converted to their own
    // kind, a relationship keeps only a string identity (otherwise null), and any other key is
    // dropped.
    if (entity && values && values->dictionary())
      for (const auto& [key, json] : *values->dictionary()) {
        if (const Attribute* a = entity->attribute(key)) e.values[key] = attributeValueFromJSON(*a, json);
        else if (entity->relationship(key)) e.values[key] = json.string() ? json : base::Value();
      }
    entries.push_back(std::move(e));
  };
  if (!db.each("SELECT Z_PK, entity, globalIdentifier, change, keys, date, primaryKey, vals, origin, stampC, stampM "
               "FROM Z_JOURNAL WHERE Z_PK > ? ORDER BY Z_PK",
               read, sequence))
    return std::nullopt;
  return entries;
}

bool removeJournalEntriesThrough(sql::Database& db, std::int64_t sequence) {
  // Inclusive: the entry whose Z_PK equals `sequence` is removed too.
  return db.run("DELETE FROM Z_JOURNAL WHERE Z_PK <= ?", sequence);
}

}  // namespace store
