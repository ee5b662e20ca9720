// Files past 2 GiB (a video, say) on 32-bit processors as well: the build defines
// _FILE_OFFSET_BITS=64 for every file (CMakeLists.txt), which makes off_t, and the offsets and
// sizes of ::open, ::stat and ::lseek, 64 bits there; without it, opening or stat-ing such a file
// fails with EOVERFLOW. Every file that opens, stats or seeks files through the system's calls
// includes this check (scripts/check-includes sees to it; kit/, which includes nothing of
// library/, rests on the definition alone, its opens of pictures included), so that a build
// without the definition stops (scripts/check-cross compiles one of them for i686).
#pragma once

#include <sys/types.h>

#include <cstdint>

static_assert(sizeof(off_t) == sizeof(int64_t),
              "off_t must be 64 bits: compile with -D_FILE_OFFSET_BITS=64 (CMakeLists.txt)");
