#include "library/util/memory.h"

#include <malloc.h>

namespace util {

void return_free_memory() {
  malloc_trim(0);
}

}  // namespace util
