// The library database's table layout (shared with Orlith) and its set-up.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/util/error.h"
#include "library/util/sqlite.h"

namespace schema {

// Sets up the complete schema on a new, empty database, in one transaction.
// Fails with the error of the first statement SQLite rejects; nothing is kept then.
util::Status create(util::sql::Connection& db);

// The column names of `table` in the attached schema `schema_name` ("main", or the
// name of an attached database), in column order; empty when there is no such table.
// Both names are inserted into the statement as they are: pass fixed names only.
util::Result<std::vector<std::string>> columns(util::sql::Connection& db,
                                               std::string_view schema_name,
                                               std::string_view table);

// What keeps an existing database from being a library: the first table the library
// reads or writes that is missing or is not a plain table ("no table item"), or the
// first such column that is missing ("no column item.kind"); nothing when all are there.
// Reads the schema only, so it may run before anything is written to the file.
util::Result<std::optional<std::string>> library_gap(util::sql::Connection& db);

}  // namespace schema
