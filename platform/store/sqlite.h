#pragma once
// A thin RAII layer over one SQLite connection with a cache of prepared statements.
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/base/value.h"

namespace store::sql {

// A prepared statement borrowed from the connection's cache; it is reset when the holder lets go.
class Statement {
 public:
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
  Statement(const Statement&) = delete;
  ~Statement();
  explicit operator bool() const { return stmt_ != nullptr; }

  // Binds 1-based parameter i; an integer, real, text, blob or null.
  void bind(int i, const base::Value& value);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  int columnCount() const { return sqlite3_column_count(stmt_); }
  bool isNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }
  std::int64_t integer(int i) const { return sqlite3_column_int64(stmt_, i); }
  base::Value value(int i) const;
  sqlite3_stmt* raw() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_;
};

class Database {
 public:
  // Opens (creating) the file in WAL mode with a busy timeout; none when it cannot be opened.
  static std::unique_ptr<Database> open(const std::filesystem::path& path, std::string* error = nullptr);
  ~Database();

  // Runs statements without results; false (with the message in lastError) on failure.
  bool exec(const std::string& sql);
  // A cached prepared statement for the text; an empty one (and lastError) on failure.
  Statement prepare(const std::string& sql);
  std::int64_t lastInsertRowID() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }
  const std::string& lastError() const { return lastError_; }
  sqlite3* raw() const { return db_; }

  // Closes the connection (a WAL is checkpointed into the file and removed); from then on every
  // statement fails with an error, so nothing more can be written through it.
  void close();
  bool isOpen() const { return db_ != nullptr; }

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3* db_;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
  std::string lastError_;
};

// Copies the committed state of the database at `source` (its WAL included) into a new file at
// `destination` with SQLite's online backup, on a connection of its own: a consistent snapshot taken
// beside a live writer, from any thread. False (with the reason) on failure.
bool copyDatabaseSnapshot(const std::filesystem::path& source, const std::filesystem::path& destination,
                          std::string* error = nullptr);

// Quotes an identifier for SQL text ("name" with inner quotes doubled).
std::string quoted(std::string_view identifier);

}  // namespace store::sql
