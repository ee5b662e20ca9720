#include "library/util/memory.h"

#include <malloc.h>

#include <cstdlib>

namespace util {

namespace {

// The heap arenas the process may have. glibc gives every thread that allocates while the
// others hold theirs a new arena, up to eight per core, and an arena once made stays: the
// import workers, the thumbnail jobs and the picture library's own threads come and go, so a
// long session piles up dozens of arenas of a few megabytes each, mostly free. A handful is
// enough for our few busy threads.
constexpr int kMaxArenas = 4;

// glibc fixes the arena limit the first time a second thread allocates, so the limit is set
// while the program loads, before main and before any library starts a thread. An explicit
// MALLOC_ARENA_MAX in the environment wins.
[[gnu::constructor]] void limit_arenas() {
  if (std::getenv("MALLOC_ARENA_MAX") == nullptr) mallopt(M_ARENA_MAX, kMaxArenas);
}

}  // namespace

void return_free_memory() {
  malloc_trim(0);
}

}  // namespace util
