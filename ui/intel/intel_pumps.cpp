// The reading and embedding pumps. They start nothing yet: the reading and embedding work
// lands here.
#include "ui/intel/intel.h"

namespace intel {

void Intel::pump_reading(IntelContext&) {}

void Intel::pump_embeddings(IntelContext&) {}

}  // namespace intel
