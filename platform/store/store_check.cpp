/*
 * Checks a candidate store file read-only with a raw SQLite connection, separate from any open
 * Store. The steps run cheapest first and stop at the first problem: file kind, opening,
 * quick_check, the metadata table, the model-name and UUID rows, then one table per hierarchy.
 * Each query goes through column, which turns a failed query into text through failureOf.
 */
#include "platform/store/store_check.h"

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <vector>

namespace store {

namespace fs = std::filesystem;

namespace {

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using ReadOnlyDatabase = std::unique_ptr<sqlite3, CloseDatabase>;

// What a failed query says about the file.
std::string failureOf(sqlite3* db) {
  // Tells a file that is not a database and a corrupt file apart from other read errors by the
  // connection's last error code.
  switch (sqlite3_errcode(db)) {
    case SQLITE_NOTADB: return "the store is not a database";
    case SQLITE_CORRUPT: return std::string("the store is damaged (") + sqlite3_errmsg(db) + ")";
    default: return std::string("the store cannot be read (") + sqlite3_errmsg(db) + ")";
  }
}

// The rows of a one-column query as text (a NULL reads as ""); none when the query fails.
std::optional<std::vector<std::string>> column(sqlite3* db, const std::string& sql, const std::string& parameter,
                                               std::string* failure) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    *failure = failureOf(db);
    return std::nullopt;
  }
  // The statement is finalized on every return below.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
  // An empty parameter stands for a query with no placeholder, so nothing is bound.
  if (!parameter.empty()) sqlite3_bind_text(raw, 1, parameter.c_str(), -1, SQLITE_TRANSIENT);
  std::vector<std::string> rows;
  int rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    // A NULL reads as "", so a NULL uuid fails the emptiness check below.
    rows.emplace_back(text ? text : "");
  }
  if (rc != SQLITE_DONE) {
    *failure = failureOf(db);
    return std::nullopt;
  }
  return rows;
}

}  // namespace

bool checkStoreFile(const Model& model, const fs::path& path, std::string* problem) {
  std::string reason;
  auto fail = [&](const std::string& why) {
    if (problem) *problem = why;
    return false;
  };
  std::error_code ec;
  // symlink_status does not follow links, so a symlink is rejected as not a file; on an error the
  // status reads as not found, reported as no store file.
  const fs::file_status status = fs::symlink_status(path, ec);
  if (!fs::exists(status)) return fail("there is no store file");
  if (!fs::is_regular_file(status)) return fail("the store is not a file");

  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  // Owned at once, so the handle SQLite may return even from a failed open is closed.
  ReadOnlyDatabase db(raw);
  if (opened != SQLITE_OK) return fail(std::string("the store cannot be opened (") + sqlite3_errstr(opened) + ")");

  std::optional<std::vector<std::string>> check = column(db.get(), "PRAGMA quick_check", "", &reason);
  if (!check) return fail(reason);
  // quick_check answers a single "ok" row for a sound file; otherwise the first problem it lists
  // is reported.
  if (check->size() != 1 || check->front() != "ok")
    return fail("the store is damaged (" + (check->empty() ? std::string("no answer") : check->front()) + ")");

  std::optional<std::vector<std::string>> tables =
      column(db.get(), "SELECT name FROM sqlite_master WHERE type = 'table'", "", &reason);
  if (!tables) return fail(reason);
  auto hasTable = [&](const std::string& name) {
    for (const std::string& table : *tables)
      if (sqlite3_stricmp(table.c_str(), name.c_str()) == 0) return true;
    return false;
  };
  if (!hasTable("Z_METADATA")) return fail("the file is no library store (it has no store metadata)");
  std::optional<std::vector<std::string>> named =
      column(db.get(), "SELECT value FROM Z_METADATA WHERE key = ?", "model", &reason);
  if (!named) return fail(reason);
  // Exactly one model row naming this model is required; zero or duplicate rows fail.
  if (named->size() != 1 || named->front() != model.name()) return fail("the store belongs to another program");
  std::optional<std::vector<std::string>> uuid = column(db.get(), "SELECT value FROM Z_METADATA WHERE key = ?", "uuid", &reason);
  if (!uuid) return fail(reason);
  if (uuid->size() != 1 || uuid->front().empty()) return fail("the store has no identity");
  for (const auto& hierarchy : model.hierarchies())
    if (!hasTable(hierarchy->root->name())) return fail("the store lacks the table of " + hierarchy->root->name());
  return true;
}

}  // namespace store
