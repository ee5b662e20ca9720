// Fresh ids and empty new items.
#include "library/ingest.h"
#include "library/util/clock.h"
#include "library/util/uuid.h"

namespace ingest {

std::string new_id() {
  return util::uuid_v4();
}

NewItem NewItem::new_(model::ItemKind kind) {
  NewItem item;
  item.id = new_id();
  item.kind = kind;
  double now = util::now_seconds();
  item.createdAt = now;
  item.addedAt = now;
  return item;
}

}  // namespace ingest
