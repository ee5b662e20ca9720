// Test-only access to a store's database connection and its private snapshot, for setting up
// rows and states that no public write makes. The store keeps ownership of both.
#pragma once

#include "library/records.h"
#include "library/store.h"
#include "library/util/sqlite.h"

namespace store {

class StoreTestAccess {
 public:
  static util::sql::Connection& connection(Store& store) { return store.db_; }
  static records::Library& library_mut(Store& store) { return store.library_mut(); }
};

}  // namespace store
