#pragma once
// The change journal: while journaling is on (sync switches it on for a store), every save writes,
// in its own transaction, one entry per deleted, updated and inserted record (in that order): the
// record's sync identity and row key, the changed keys and their values (a to-one relationship as the
// related record's identity), and a stamp of the journal's Lamport clock with this machine's id,
// taken in the save's transaction. Sync raises the clock past every change it takes in from
// elsewhere, so a local change is stamped later than everything the store held when it was made.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/value.h"
#include "platform/store/logical_clock.h"
#include "platform/store/model.h"
#include "platform/store/sqlite.h"

namespace store {

inline constexpr const char* kJournalInsert = "insert";
inline constexpr const char* kJournalUpdate = "update";
inline constexpr const char* kJournalDelete = "delete";

struct JournalEntry {
  std::int64_t sequence = 0;  // order of writing
  std::string entity;
  std::optional<std::string> globalIdentifier;  // none: the record has no sync identity
  std::int64_t primaryKey = 0;
  std::string change;  // kJournalInsert, kJournalUpdate or kJournalDelete
  std::vector<std::string> keys;
  base::Dictionary values;  // the keys' values; empty for a deletion
  Clock stamp;  // none in entries an older version wrote
  // Entries an older version wrote for changes it applied from elsewhere carry their origin; no entry
  // is written for those any more.
  std::optional<std::string> origin;
  double date = 0;  // seconds since 1970 of the save
};

// Creates the journal table or adds the columns an older file lacks.
bool prepareJournal(sql::Database& db);

// None on an SQL failure.
std::optional<bool> isJournalEnabled(sql::Database& db);
// Switching off also empties the journal: nothing reads it until sync starts again from the whole store.
bool setJournalEnabled(sql::Database& db, bool enabled);

// The clock's last reading, with the machine id that stamps go out with (empty until sync sets one);
// none on an SQL failure.
std::optional<Clock> journalClock(sql::Database& db);
bool setJournalMachine(sql::Database& db, const std::string& machine);
// Moves the clock on to at least `counter` (it never goes back).
bool raiseJournalClock(sql::Database& db, std::int64_t counter);

// Appends the entries, each stamped with the next reading of the clock, in the caller's transaction.
bool appendJournalEntries(sql::Database& db, std::vector<JournalEntry> entries);
// The entries written after `sequence`, oldest first, each value in its attribute's own kind; none on
// an SQL failure.
std::optional<std::vector<JournalEntry>> journalEntriesAfter(sql::Database& db, const Model& model, std::int64_t sequence);
bool removeJournalEntriesThrough(sql::Database& db, std::int64_t sequence);

}  // namespace store
