/*
 * Wraps SQLite connections so that every prepare, step and exec passes one point, which counts
 * failures per connection and can fail on demand under a test injector. Prepared statements live
 * in the connection's cache, keyed by SQL text. A Statement only resets its statement when it lets
 * go, so each statement is finalized once, on close. A Transaction remembers the failure count
 * after BEGIN and refuses to commit if it grew, rolling back through the raw handle instead. The
 * snapshot copy and identifier quoting stand apart from any Database.
 */
#include "platform/store/sqlite.h"

#include <atomic>

#include "platform/base/mutex.h"

namespace store::sql {

namespace {

// Tests' fault injector; the flag spares every statement the lock while none is set.
std::atomic<bool> injecting = false;
base::Mutex injectorMutex;
std::function<bool(Operation)> injector GUARDED_BY(injectorMutex);

// The predicate is copied under the lock and called outside it, so it may itself call
// setFaultInjectorForTesting, and a slow predicate never holds the mutex while other threads wait.
bool faultInjected(Operation operation) {
  if (!injecting.load(std::memory_order_relaxed)) return false;
  std::function<bool(Operation)> ask;
  {
    base::MutexLock lock(injectorMutex);
    ask = injector;
  }
  return ask && ask(operation);
}

constexpr const char* kInjectedFault = "disk I/O error (injected)";
// An extended I/O error code that SQLite itself never answers.
constexpr int kInjectedStepFailure = SQLITE_IOERR | (99 << 8);

}  // namespace

void setFaultInjectorForTesting(std::function<bool(Operation)> ask) {
  base::MutexLock lock(injectorMutex);
  injector = std::move(ask);
  // An empty function clears the flag, so faultInjected again returns at once without locking.
  injecting = static_cast<bool>(injector);
}

// The statement is reset and cleared, not finalized: it stays in the connection's cache for the
// next prepare of the same text, with no bound values or open read left behind. A moved-from
// Statement holds null and does nothing.
Statement::~Statement() {
  if (stmt_) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
}

void Statement::bind(int i, const base::Value& value) {
  switch (value.type()) {
    case base::Value::Type::Null: sqlite3_bind_null(stmt_, i); break;
    case base::Value::Type::Bool:
    case base::Value::Type::Integer: sqlite3_bind_int64(stmt_, i, *value.integer()); break;
    case base::Value::Type::Real: sqlite3_bind_double(stmt_, i, *value.real()); break;
    case base::Value::Type::String:
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so the Value may go as soon as bind returns;
      // the explicit size keeps embedded zero bytes.
      sqlite3_bind_text(stmt_, i, value.string()->data(), static_cast<int>(value.string()->size()), SQLITE_TRANSIENT);
      break;
    case base::Value::Type::Data:
      sqlite3_bind_blob(stmt_, i, value.data()->data(), static_cast<int>(value.data()->size()), SQLITE_TRANSIENT);
      break;
    // Any other kind is bound as its JSON text; SQLite copies it before the temporary string is
    // destroyed at the end of the statement.
    default: sqlite3_bind_text(stmt_, i, value.toJSON().c_str(), -1, SQLITE_TRANSIENT); break;
  }
}

int Statement::step() {
  // An injected fault skips sqlite3_step entirely, so the statement and the file are left as they
  // were, yet the owner still counts a failure.
  const int rc = faultInjected(Operation::Step) ? kInjectedStepFailure : sqlite3_step(stmt_);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE && owner_) owner_->noteFailure();
  return rc;
}

std::string Statement::text(int i) const {
  const unsigned char* text = sqlite3_column_text(stmt_, i);
  // The pointer is read before the byte count, the order SQLite needs for the count to match the
  // text; a null column gives an empty string.
  return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt_, i)) : std::string();
}

base::Value Statement::value(int i) const {
  switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER: return base::Value(static_cast<long long>(sqlite3_column_int64(stmt_, i)));
    case SQLITE_FLOAT: return base::Value(sqlite3_column_double(stmt_, i));
    case SQLITE_TEXT: {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
      return base::Value(std::string(text, sqlite3_column_bytes(stmt_, i)));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, i));
      return base::Value(base::Data(bytes, bytes + sqlite3_column_bytes(stmt_, i)));
    }
    default: return base::Value();
  }
}

std::unique_ptr<Database> Database::open(const std::filesystem::path& path, std::string* error) {
  sqlite3* db = nullptr;
  // Opened without SQLite's own mutex, so calls on one Database must not overlap across threads.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite may hand back a handle even when opening fails; its message is used when there is
    // one, and the handle is closed either way.
    if (error) *error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return nullptr;
  }
  auto database = std::unique_ptr<Database>(new Database(db));
  // A statement waits up to 5000 ms for another connection's lock before it answers SQLITE_BUSY.
  sqlite3_busy_timeout(db, 5000);
  // WAL lets readers run beside a writer; with NORMAL synchronisation a committed transaction survives
  // the process being killed, and a power cut may lose the last commits but never corrupts the file.
  if (!database->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;")) {
    if (error) *error = database->lastError();
    // Returning here destroys the unique_ptr, which closes the connection.
    return nullptr;
  }
  return database;
}

Database::~Database() { close(); }

void Database::close() {
  // Every cached statement is finalized first so that sqlite3_close can release the connection;
  // once db_ is null, exec, prepare and finished report the database closed.
  for (auto& [text, stmt] : cache_) sqlite3_finalize(stmt);
  cache_.clear();
  sqlite3_close(db_);
  db_ = nullptr;
}

bool Database::exec(const std::string& sql) {
  auto failed = [&](std::string reason) {
    lastError_ = std::move(reason);
    ++failures_;
    return false;
  };
  // Every failure goes through failed, which counts it, so an open Transaction will refuse to
  // commit.
  if (!db_) return failed("the database is closed");
  if (faultInjected(Operation::Exec)) return failed(kInjectedFault);
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  std::string reason = message ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return failed(std::move(reason));
}

Statement Database::prepare(const std::string& sql) {
  auto failed = [&](std::string reason) {
    lastError_ = std::move(reason);
    ++failures_;
    return Statement(nullptr, this);
  };
  if (faultInjected(Operation::Prepare)) return failed(kInjectedFault);
  // The cache is checked before the closed check; close empties the cache, so a closed connection
  // still ends in the closed failure.
  auto it = cache_.find(sql);
  if (it != cache_.end()) return Statement(it->second, this);
  if (!db_) return failed("the database is closed");
  sqlite3_stmt* stmt = nullptr;
  // SQLITE_PREPARE_PERSISTENT tells SQLite the statement is kept and reused, as the cache does.
  if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) return failed(sqlite3_errmsg(db_));
  cache_.emplace(sql, stmt);
  return Statement(stmt, this);
}

bool Database::finished(int rc) {
  if (rc == SQLITE_DONE) return true;
  // No failure is counted here because step already counted it. SQLite has no message for the
  // injected code, so it maps back to the injected text.
  lastError_ = rc == kInjectedStepFailure ? kInjectedFault : db_ ? sqlite3_errmsg(db_) : "the database is closed";
  return false;
}

Transaction::Transaction(Database& db, Kind kind) : db_(db) {
  // A failed BEGIN leaves open_ false, so commit returns false and the destructor does nothing;
  // the failure it counted is already in failuresAtBegin_.
  open_ = db_.exec(kind == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
  failuresAtBegin_ = db_.failures();
}

Transaction::~Transaction() { rollback(); }

bool Transaction::commit() {
  if (!open_) return false;
  // Commits only if no prepare, step or exec failed on the connection since BEGIN, even one whose
  // caller carried on; any failure, COMMIT's included, ends in rollback.
  if (db_.failures() == failuresAtBegin_ && db_.exec("COMMIT")) {
    open_ = false;
    return true;
  }
  rollback();
  return false;
}

void Transaction::rollback() {
  if (!open_) return;
  // Cleared first, so a rollback runs at most once, whether from commit or from the destructor.
  open_ = false;
  // A failed statement may already have ended it (SQLite rolls back on some errors). Not through
  // exec: an injected fault must never keep a transaction open.
  if (sqlite3* raw = db_.raw(); raw && !sqlite3_get_autocommit(raw)) sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool copyDatabaseSnapshot(const std::filesystem::path& source, const std::filesystem::path& destination,
                          std::string* error) {
  sqlite3* from = nullptr;
  sqlite3* to = nullptr;
  // Closes both connections on every return; sqlite3_close accepts null, so this runs even before
  // either one is opened. The result is true only when no failure text is given.
  auto finish = [&](const char* failure) {
    if (failure && error) *error = failure;
    sqlite3_close(from);
    sqlite3_close(to);
    return failure == nullptr;
  };
  // Read-write without create: a read-only connection cannot set up the WAL index of a closed store.
  if (sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    return finish(from ? sqlite3_errmsg(from) : "cannot open the database");
  sqlite3_busy_timeout(from, 5000);
  if (sqlite3_open_v2(destination.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK)
    return finish(to ? sqlite3_errmsg(to) : "cannot create the copy");
  sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
  if (!backup) return finish(sqlite3_errmsg(to));
  // One step over every page: the copy is made inside one read transaction of the source.
  int rc = sqlite3_backup_step(backup, -1);
  // The backup is finished before the outcome is judged; sqlite3_backup_finish leaves any error on
  // the destination connection, which the last line reads.
  sqlite3_backup_finish(backup);
  // With -1 there is no partial progress to resume, so busy or locked fails the whole copy.
  if (rc != SQLITE_DONE) return finish(rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? "the database is busy" : sqlite3_errmsg(to));
  return finish(sqlite3_errcode(to) == SQLITE_OK ? nullptr : sqlite3_errmsg(to));
}

std::string quoted(std::string_view identifier) {
  std::string out = "\"";
  for (char c : identifier) {
    // Each quote is doubled: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace store::sql
