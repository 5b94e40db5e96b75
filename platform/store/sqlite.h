#pragma once
// A thin RAII layer over one SQLite connection with a cache of prepared statements, short helpers for
// statements run with bound values, and transactions that roll back unless committed.
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/base/value.h"

namespace store::sql {

class Database;

// A prepared statement borrowed from the connection's cache; it is reset when the holder lets go.
class Statement {
 public:
  Statement(sqlite3_stmt* stmt, Database* owner) : stmt_(stmt), owner_(owner) {}
  Statement(Statement&& other) noexcept : stmt_(other.stmt_), owner_(other.owner_) { other.stmt_ = nullptr; }
  Statement(const Statement&) = delete;
  ~Statement();
  explicit operator bool() const { return stmt_ != nullptr; }

  // Binds 1-based parameter i; an integer, real, text, blob or null.
  void bind(int i, const base::Value& value);
  // Binds the values to parameters 1, 2, … in order.
  template <class... Values>
  void bindAll(const Values&... values) {
    int i = 0;
    (bind(++i, base::Value(values)), ...);
  }
  // SQLITE_ROW, SQLITE_DONE or an error code (which the connection counts as a failure).
  int step();
  int columnCount() const { return sqlite3_column_count(stmt_); }
  bool isNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }
  std::int64_t integer(int i) const { return sqlite3_column_int64(stmt_, i); }
  // The column's text; empty for null.
  std::string text(int i) const;
  base::Value value(int i) const;
  sqlite3_stmt* raw() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_;
  Database* owner_;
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

  // One statement with the values bound in order, stepped to its end; false on failure.
  template <class... Values>
  bool run(const std::string& sql, const Values&... values) {
    Statement s = prepare(sql);
    if (!s) return false;
    s.bindAll(values...);
    return finished(s.step());
  }
  // The first column of the statement's first row: null when there is no row, none on failure.
  template <class... Values>
  std::optional<base::Value> value(const std::string& sql, const Values&... values) {
    Statement s = prepare(sql);
    if (!s) return std::nullopt;
    s.bindAll(values...);
    const int rc = s.step();
    if (rc == SQLITE_ROW) return s.value(0);
    if (!finished(rc)) return std::nullopt;
    return base::Value();
  }
  // Calls `row` with the statement at each row; false on failure.
  template <class... Values>
  bool each(const std::string& sql, const std::function<void(const Statement&)>& row, const Values&... values) {
    Statement s = prepare(sql);
    if (!s) return false;
    s.bindAll(values...);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) row(s);
    return finished(rc);
  }

  // True for SQLITE_DONE, the end of a statement's steps; otherwise records why for lastError.
  bool finished(int rc);
  // How many statements have failed on this connection (prepare, step or exec): a transaction in
  // which one failed is never committed, whatever its caller made of the failure.
  std::uint64_t failures() const { return failures_; }
  void noteFailure() { ++failures_; }

  std::int64_t lastInsertRowID() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }
  // Rows changed by the last insert, update or delete.
  int changes() const { return db_ ? sqlite3_changes(db_) : 0; }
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
  std::uint64_t failures_ = 0;
};

// One transaction of a connection: begun when made, rolled back when it goes without a commit that
// succeeded. Immediate transactions take the write lock at once (a writer never fails half-way for a
// lock another writer holds); deferred ones read one consistent state of the file.
class Transaction {
 public:
  enum class Kind { Deferred, Immediate };
  explicit Transaction(Database& db, Kind kind = Kind::Immediate);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  // Whether the transaction began; nothing should be done through it otherwise.
  explicit operator bool() const { return open_; }
  // False when it could not be committed, or a statement failed in it; it is then rolled back.
  bool commit();
  void rollback();

 private:
  Database& db_;
  bool open_ = false;
  std::uint64_t failuresAtBegin_ = 0;
};

// Copies the committed state of the database at `source` (its WAL included) into a new file at
// `destination` with SQLite's online backup, on a connection of its own: a consistent snapshot taken
// beside a live writer, from any thread. False (with the reason) on failure.
bool copyDatabaseSnapshot(const std::filesystem::path& source, const std::filesystem::path& destination,
                          std::string* error = nullptr);

// Quotes an identifier for SQL text ("name" with inner quotes doubled).
std::string quoted(std::string_view identifier);

// For tests: asked before every prepare, step and exec of every connection of the process (any
// thread); answering true makes that call fail as an I/O error would, without touching the file.
enum class Operation { Prepare, Step, Exec };
void setFaultInjectorForTesting(std::function<bool(Operation)> injector);

}  // namespace store::sql
