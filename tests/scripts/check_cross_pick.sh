#!/usr/bin/env bash
# scripts/check-cross's quick list picks a file by the processors' macros, whichever branch
# names them, and by what its includes bring: a vector type two includes away (the file is
# then compiled to code, for the ABI warnings), a processor's macro that a header defines.
# A file with none of these is left to --all.
#   check_cross_pick.sh <source folder>
set -euo pipefail
source=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/library/util"
cp "$source/scripts/check-cross" "$tree/scripts/"
cd "$tree"

# Its aarch64 part is marked by the #elif alone.
cat >library/lanes.cpp <<'CPP'
#if defined(VL_WIDE_LANES)
int lanes() { return 8; }
#elif defined(__aarch64__)
int lanes() { return 4; }
#else
int lanes() { return 1; }
#endif
CPP
# A vector type two includes away, passed by value.
echo 'typedef float Floats4 __attribute__((vector_size(16)));' >library/util/floats.h
echo '#include "library/util/floats.h"' >library/util/sums.h
cat >library/sums.cpp <<'CPP'
#include "library/util/sums.h"
float first(Floats4 floats) { return floats[0]; }
CPP
# A macro set by the word size in a header two includes away.
cat >library/util/word.h <<'CPP'
#pragma once
#if __SIZEOF_POINTER__ == 8
#define VL_WORD_BYTES 8
#else
#define VL_WORD_BYTES 4
#endif
CPP
echo '#include "library/util/word.h"' >library/util/word_near.h
echo '#include "library/util/word_near.h"' >library/util/word_far.h
echo '#include "library/util/word_near.h"' >library/near.cpp
printf '#include "library/util/word_far.h"\nint bytes() { return VL_WORD_BYTES; }\n' >library/bytes.cpp
# Nothing of a processor.
echo 'int plain() { return 1; }' >library/plain.cpp

expected='library/bytes.cpp
library/lanes.cpp
library/near.cpp
+ library/sums.cpp'
if ! picked=$(scripts/check-cross --list 2>&1); then
  echo "FAILED: scripts/check-cross --list: $picked"
  exit 1
fi
if [ "$picked" != "$expected" ]; then
  echo "FAILED: the quick list is"
  echo "$picked"
  echo "and should be"
  echo "$expected"
  exit 1
fi
echo "ok: the quick list picks by the processors' macros and what the includes bring"
