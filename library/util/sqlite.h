// RAII wrappers over SQLite: connections, prepared statements, transactions.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/util/error.h"

namespace util::sql {

// An error built from a connection's last failure: SQLite's message, with its
// extended result code as the error's code.
Error db_error(sqlite3* db, int rc);

// The primary result code (SQLITE_BUSY, SQLITE_FULL, ...) of an error made by `db_error`.
int primary_code(const Error& error);

// Whether a database error is SQLite's "busy" or "locked": another connection, perhaps of
// another program, held the lock that the statement needed. Trying again later may succeed.
bool is_busy(const Error& error);

// Whether a database error is SQLite's "database or disk is full": the disk has no room left.
bool is_full(const Error& error);

class Statement;

// The "file:" URI of an absolute path followed by `query` ("mode=ro"), every byte of the path
// outside the unreserved set percent-encoded, for opening with SQLITE_OPEN_URI or ATTACH.
// Fails for a relative path or one holding a NUL byte.
Result<std::string> file_uri(const std::filesystem::path& path, std::string_view query);

// One SQLite connection. Move-only; closes on destruction.
class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens `path` with the given SQLITE_OPEN_* flags and the default VFS.
  static Result<Connection> open(const std::string& path, int flags);

  // Runs one or more statements without parameters.
  Status execute_batch(std::string_view sql);
  Result<Statement> prepare(std::string_view sql);
  // Prepares, binds nothing, and runs to completion.
  Status execute(std::string_view sql);

  Status busy_timeout(int milliseconds);
  int64_t changes() const;
  int64_t last_insert_rowid() const;
  // Whether the main database may only be read: opened read-only, or opened read-write on a
  // file this process may not write, which SQLite then opens for reading alone.
  bool read_only() const;

  sqlite3* handle() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// A prepared statement with numbered parameters (1-based) and typed column reads (0-based).
class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Status bind(int index, std::nullptr_t);
  Status bind(int index, int64_t value);
  Status bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Status bind(int index, double value);
  Status bind(int index, std::string_view text);
  Status bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Status bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Status bind_blob(int index, const void* data, size_t size);
  template <typename T>
  Status bind(int index, const std::optional<T>& value) {
    if (!value) return bind(index, nullptr);
    return bind(index, *value);
  }

  // Steps once: true when a row is available, false when done.
  Result<bool> step();
  // Steps to completion, discarding rows.
  Status run();
  Status reset();

  int column_count() const;
  bool is_null(int col) const;
  int64_t column_int(int col) const;
  double column_double(int col) const;
  // Text of the column (empty for NULL).
  std::string column_text(int col) const;
  std::optional<std::string> column_opt_text(int col) const;
  std::optional<double> column_opt_double(int col) const;
  std::optional<int64_t> column_opt_int(int col) const;
  std::vector<uint8_t> column_blob(int col) const;
  int column_type(int col) const;

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// "BEGIN DEFERRED" … "COMMIT"; rolls back on destruction unless committed.
class Transaction {
 public:
  static Result<Transaction> begin(Connection& conn);
  ~Transaction();
  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;

  Status commit();
  // Ends with "ROLLBACK", ignoring its error.
  void rollback();

 private:
  explicit Transaction(Connection* conn) : conn_(conn) {}
  Connection* conn_ = nullptr;
};

}  // namespace util::sql
