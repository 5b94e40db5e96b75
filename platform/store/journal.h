#pragma once
// The change journal: while journaling is on (sync switches it on for a store), every save writes,
// in its own transaction, one entry per inserted, updated and deleted record: the record's sync
// identity and row key, the changed keys and their values (a to-one relationship as the related
// record's identity). Writes that apply changes made elsewhere carry their origin, so that they are
// never taken for local changes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/value.h"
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
  std::optional<std::string> origin;  // none: a change made here
  double date = 0;  // seconds since 1970 of the save
};

// Creates the journal table or adds the columns an older file lacks.
bool prepareJournal(sql::Database& db);

bool isJournalEnabled(sql::Database& db);
// Switching off also empties the journal: nothing reads it until sync starts again from the whole store.
bool setJournalEnabled(sql::Database& db, bool enabled);

bool appendJournalEntry(sql::Database& db, const JournalEntry& entry);
// The entries written after `sequence`, oldest first, each value in its attribute's own kind (only
// the local ones, without an origin, when `localOnly`); none on an SQL failure.
std::optional<std::vector<JournalEntry>> journalEntriesAfter(sql::Database& db, const Model& model, std::int64_t sequence,
                                                             bool localOnly = false);
bool removeJournalEntriesThrough(sql::Database& db, std::int64_t sequence);

}  // namespace store
