/*
 * Wraps SQLite handles in objects that own them and turns failed calls into Error values carrying
 * SQLite's result code. A Connection prepares Statements; a Statement is bound, stepped while it
 * gives rows, read by column, then reset for another round. Parameter indexes count from 1, column
 * indexes from 0. A Transaction borrows its Connection and rolls back when dropped without a
 * successful commit.
 */
#include "library/util/sqlite.h"

#include <utility>

namespace util::sql {

// Must run before another call on `db` replaces its stored error. With no handle, as when opening
// runs out of memory, the text comes from `rc` alone.
Error db_error(sqlite3* db, int rc) {
  const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int code = db ? sqlite3_extended_errcode(db) : rc;
  return Error(msg ? msg : sqlite3_errstr(rc), code);
}

Result<std::string> file_uri(const std::filesystem::path& path, std::string_view query) {
  const std::string& text = path.native();
  if (!path.is_absolute() || text.find('\0') != std::string::npos) {
    return Error("bad path " + text);
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char ch : text) {
    bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                 ch == '-' || ch == '.' || ch == '_' || ch == '~' || ch == '/';
    if (plain) {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += kHex[ch >> 4];
      out += kHex[ch & 0xf];
    }
  }
  out += '?';
  out += query;
  return out;
}

int primary_code(const Error& error) {
  // An extended result code's primary code is its low byte.
  constexpr int kPrimaryCodeMask = 0xff;
  return error.code() & kPrimaryCodeMask;
}

// Holds for extended codes too: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
bool is_busy(const Error& error) {
  const int primary = primary_code(error);
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool is_full(const Error& error) {
  return primary_code(error) == SQLITE_FULL;
}

// Connection ----------------------------------------------------------------

Connection::~Connection() {
  // sqlite3_close_v2 puts off the real close until the last statement is finalized, so a Statement
  // may be dropped after its Connection.
  if (db_) sqlite3_close_v2(db_);
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (db_) sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Result<Connection> Connection::open(const std::string& path, int flags) {
  // c_str() would end at the NUL and name another file.
  if (path.find('\0') != std::string::npos) {
    return Error("path contains a NUL character");
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still gives a handle. It holds the error text, so that is read before
    // the handle is closed.
    Error err = db_error(db, rc);
    sqlite3_close_v2(db);
    return err;
  }
  sqlite3_extended_result_codes(db, 1);
  return Connection(db);
}

Status Connection::execute_batch(std::string_view sql) {
  std::string text(sql);
  char* errmsg = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &errmsg);
  if (rc != SQLITE_OK) {
    Error err(errmsg ? errmsg : sqlite3_errstr(rc), sqlite3_extended_errcode(db_));
    sqlite3_free(errmsg);
    return err;
  }
  return {};
}

// Compiles only the first statement of `sql` and ignores what follows it; execute_batch runs
// several.
Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return db_error(db_, rc);
  }
  // Blank text or a lone comment gives SQLITE_OK but no statement.
  if (!stmt) return Error("empty statement");
  return Statement(db_, stmt);
}

Status Connection::execute(std::string_view sql) {
  VL_ASSIGN_OR_RETURN(auto stmt, prepare(sql));
  return stmt.run();
}

Status Connection::busy_timeout(int milliseconds) {
  int rc = sqlite3_busy_timeout(db_, milliseconds);
  if (rc != SQLITE_OK) return db_error(db_, rc);
  return {};
}

int64_t Connection::changes() const { return sqlite3_changes64(db_); }
int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
bool Connection::read_only() const { return sqlite3_db_readonly(db_, "main") == 1; }

// Statement -----------------------------------------------------------------

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_) sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

namespace {
Status check_bind(sqlite3* db, int rc) {
  if (rc != SQLITE_OK) return db_error(db, rc);
  return {};
}
}  // namespace

Status Statement::bind(int index, std::nullptr_t) {
  return check_bind(db_, sqlite3_bind_null(stmt_, index));
}
Status Statement::bind(int index, int64_t value) {
  return check_bind(db_, sqlite3_bind_int64(stmt_, index, value));
}
Status Statement::bind(int index, double value) {
  return check_bind(db_, sqlite3_bind_double(stmt_, index, value));
}
Status Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes before it returns, so the caller's buffer may go
  // at once.
  return check_bind(db_, sqlite3_bind_text64(stmt_, index, text.data(), text.size(),
                                             SQLITE_TRANSIENT, SQLITE_UTF8));
}
Status Statement::bind_blob(int index, const void* data, size_t size) {
  // A null pointer would bind NULL, so an empty blob passes a non-null one with size 0.
  return check_bind(db_, sqlite3_bind_blob64(stmt_, index, size ? data : "", size, SQLITE_TRANSIENT));
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return db_error(db_, rc);
}

Status Statement::run() {
  while (true) {
    VL_ASSIGN_OR_RETURN(bool row, step());
    if (!row) return {};
  }
}

Status Statement::reset() {
  sqlite3_clear_bindings(stmt_);
  // sqlite3_reset returns the error of a failed last step again, so an error here may be one that
  // step() already reported.
  int rc = sqlite3_reset(stmt_);
  if (rc != SQLITE_OK) return db_error(db_, rc);
  return {};
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }
int Statement::column_type(int col) const { return sqlite3_column_type(stmt_, col); }
bool Statement::is_null(int col) const { return column_type(col) == SQLITE_NULL; }
int64_t Statement::column_int(int col) const { return sqlite3_column_int64(stmt_, col); }
double Statement::column_double(int col) const { return sqlite3_column_double(stmt_, col); }

std::string Statement::column_text(int col) const {
  // Fetched before the byte count, because this call may convert the value and the count must be
  // that of the converted text: the integer 42 gives "42" and 2 bytes.
  const auto* p = sqlite3_column_text(stmt_, col);
  if (!p) return {};
  return std::string(reinterpret_cast<const char*>(p),
                     static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::optional<std::string> Statement::column_opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return column_text(col);
}
std::optional<double> Statement::column_opt_double(int col) const {
  if (is_null(col)) return std::nullopt;
  return column_double(col);
}
std::optional<int64_t> Statement::column_opt_int(int col) const {
  if (is_null(col)) return std::nullopt;
  return column_int(col);
}

std::vector<uint8_t> Statement::column_blob(int col) const {
  const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, col));
  int n = sqlite3_column_bytes(stmt_, col);
  if (!p || n <= 0) return {};
  return std::vector<uint8_t>(p, p + n);
}

// Transaction ---------------------------------------------------------------

Result<Transaction> Transaction::begin(Connection& conn) {
  // A deferred transaction takes no lock until its first read or write, so a busy error can come
  // from a later statement instead.
  VL_TRY(conn.execute_batch("BEGIN DEFERRED"));
  // Keeps the address of `conn`, which must stay alive and in place until the transaction ends.
  return Transaction(&conn);
}

Transaction::~Transaction() { rollback(); }

Transaction::Transaction(Transaction&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)) {}

Status Transaction::commit() {
  if (!conn_) return Error("transaction already ended");
  Status st = conn_->execute_batch("COMMIT");
  if (!st.ok()) {
    // A busy COMMIT leaves the transaction open, so it is ended here; `st` still holds the COMMIT
    // error.
    rollback();
    return st;
  }
  conn_ = nullptr;
  return {};
}

void Transaction::rollback() {
  if (!conn_) return;
  // Some errors, such as a full disk, can make SQLite roll back by itself. Autocommit is then on
  // again, and a ROLLBACK would fail.
  if (!sqlite3_get_autocommit(conn_->handle())) {
    (void)conn_->execute_batch("ROLLBACK");
  }
  conn_ = nullptr;
}

}  // namespace util::sql
