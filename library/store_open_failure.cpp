// Why a library could not be opened: the store's error sorted into what a person is told.
#include <unistd.h>

#include <cerrno>
#include <optional>

#include <sqlite3.h>

#include "library/store.h"
#include "library/store_internal.h"

namespace store {

std::optional<int> internal::write_refusal(const fs::path& path) {
  if (::access(path.c_str(), W_OK) == 0) return std::nullopt;
  if (errno == EROFS || errno == EACCES || errno == EPERM) return errno;
  return std::nullopt;
}

namespace {

using internal::entry_exists;
using internal::write_refusal;

// Why opening or creating the library may not write what it must: the database and its
// folder when they are there, else the nearest folder above that exists.
std::optional<int> library_write_refusal(const fs::path& root) {
  const fs::path db = root / internal::kDatabaseName;
  if (entry_exists(db)) {
    if (auto refusal = write_refusal(db)) return refusal;
    return write_refusal(root);  // where the journal files go
  }
  fs::path folder = root.empty() ? fs::path(".") : root;
  while (!entry_exists(folder)) {
    fs::path up = folder.parent_path();
    if (up.empty() || up == folder) {
      folder = ".";
      break;
    }
    folder = std::move(up);
  }
  return write_refusal(folder);
}

}  // namespace

OpenFailure explain_open_failure(const fs::path& root, util::Error error) {
  const int primary = util::sql::primary_code(error);
  if (util::sql::is_busy(error)) return {OpenProblem::InUse, std::move(error)};
  if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
    return {OpenProblem::NotALibrary, std::move(error)};
  if (auto refusal = library_write_refusal(root)) {
    if (*refusal == EROFS)
      return {OpenProblem::ReadOnlyDisk, error.context("the folder is on a read-only disk")};
    return {OpenProblem::ReadOnlyFolder, error.context("the folder can't be written")};
  }
  // A database that opened but is not a library is refused with no SQLite code.
  if (error.code() == 0 && entry_exists(root / internal::kDatabaseName))
    return {OpenProblem::NotALibrary, std::move(error)};
  return {OpenProblem::Other, std::move(error)};
}

}  // namespace store
