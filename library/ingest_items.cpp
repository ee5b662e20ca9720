// Fresh ids.
#include "library/ingest.h"
#include "library/util/uuid.h"

namespace ingest {

std::string new_id() {
  return util::uuid_v4();
}

}  // namespace ingest
