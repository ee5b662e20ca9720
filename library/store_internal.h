// Private helpers of the Store's write files: statements with bound values and transactions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include "library/util/error.h"
#include "library/util/sqlite.h"

namespace store::internal {

// The database file in a library's folder.
inline constexpr const char* kDatabaseName = "library.sqlite";

// Something, even a dangling link, is at `path`.
inline bool entry_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() !=
             std::filesystem::file_type::not_found &&
         !ec;
}

// Another connection to an open library's database, for reading beside the store's own: on
// another thread too, as it is the store's in nothing.
util::Result<util::sql::Connection> open_reader(const std::filesystem::path& db_path);

// Copies the database's log into the database (a checkpoint), on a connection of its own, so
// that it can be done off the main thread: it writes no row, and holds neither the Store's
// writes nor another program's. Whether the whole log is in the database now: a reader of
// another connection may hold back its later part.
util::Result<bool> copy_log(const std::filesystem::path& db_path);

// Why `path` may not be written (EROFS, EACCES, EPERM), or nothing when it may.
std::optional<int> write_refusal(const std::filesystem::path& path);

// Binds one value; unsigned sizes go in as signed 64-bit integers and flags as 0 or 1.
template <typename T>
util::Status bind_one(util::sql::Statement& stmt, int index, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return stmt.bind(index, static_cast<int64_t>(value ? 1 : 0));
  } else if constexpr (std::is_same_v<T, uint64_t>) {
    return stmt.bind(index, static_cast<int64_t>(value));
  } else if constexpr (std::is_same_v<T, std::optional<uint64_t>>) {
    if (!value) return stmt.bind(index, nullptr);
    return stmt.bind(index, static_cast<int64_t>(*value));
  } else {
    return stmt.bind(index, value);
  }
}

// Binds the values to ?1, ?2, ... in order, stopping at the first failure.
template <typename... Args>
util::Status bind_all(util::sql::Statement& stmt, const Args&... args) {
  util::Status status;
  int index = 0;
  ((status.ok() ? (status = bind_one(stmt, ++index, args), 0) : 0), ...);
  return status;
}

// Resets a prepared statement, binds the values and runs it to completion.
template <typename... Args>
util::Status rerun(util::sql::Statement& stmt, const Args&... args) {
  VL_TRY(stmt.reset());
  VL_TRY(bind_all(stmt, args...));
  return stmt.run();
}

// Prepares one statement, binds the values and runs it to completion.
template <typename... Args>
util::Status exec(util::sql::Connection& db, std::string_view sql, const Args&... args) {
  VL_ASSIGN_OR_RETURN(auto stmt, db.prepare(sql));
  VL_TRY(bind_all(stmt, args...));
  return stmt.run();
}

// Runs `body` between "BEGIN DEFERRED" and "COMMIT"; any failure, of the body or of
// the commit, ends with "ROLLBACK" and is returned.
template <typename F>
util::Status in_transaction(util::sql::Connection& db, F&& body) {
  VL_ASSIGN_OR_RETURN(auto tx, util::sql::Transaction::begin(db));
  util::Status status = std::forward<F>(body)();
  if (!status.ok()) {
    tx.rollback();
    return status;
  }
  return tx.commit();
}

}  // namespace store::internal
