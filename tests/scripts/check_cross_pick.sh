#!/usr/bin/env bash
# scripts/check-cross's quick list picks a file by the processors' macros, whichever branch
# names them and however they are spelled, and by what its includes bring: a vector type two
# includes away (the file is then compiled to code, for the ABI warnings), a processor's macro
# that a header defines, a word size, a char's sign (SIZE_MAX as a "none" is neither); a
# header's own part is compiled through one of its nearest includers. A file with none of these
# is left to --all, which compiles it with the files of its unity batch, for i686 in a batch of
# its own where a file before it could lend it a declaration it does not include.
#   check_cross_pick.sh <source folder>
# shellcheck source=tests/scripts/scratch_tree.sh
. "$(dirname "$0")/scratch_tree.sh" "$1" check-cross
mkdir -p library/util

# Ends the test unless what `$1` gave ($2) is what it should be ($3).
expect() {
  if [ "$2" != "$3" ]; then
    printf 'FAILED: %s gives\n%s\nand should give\n%s\n' "$1" "$2" "$3"
    exit 1
  fi
}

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
# One of the two nearest includers compiles the header's part for each processor; the other,
# with no mark of its own, is left to --all.
echo '#include "library/util/word_near.h"' >library/near.cpp
echo '#include "library/util/word_near.h"' >library/near_too.cpp
# A benchmark that includes it too is passed over: a build may leave the benchmarks out.
mkdir -p bench
echo '#include "library/util/word_near.h"' >bench/bench_near.cpp
printf '#include "library/util/word_far.h"\nint bytes() { return VL_WORD_BYTES; }\n' >library/bytes.cpp
# A 128-bit integer, which 32-bit processors lack.
echo 'unsigned __int128 widen(unsigned long long n) { return n; }' >library/wide.cpp
# Nothing of a processor.
echo 'int plain() { return 1; }' >library/plain.cpp
# Other spellings of a byte order, a processor, a word size or a char's sign, each in a file and
# in a header that a file without a mark of its own includes.
spellings=('__BYTE_ORDER == __BIG_ENDIAN' 'defined(__BIG_ENDIAN__)' 'defined(__x86_64)'
           'defined(__arm64__)' 'defined(_M_IX86)' 'UINTPTR_MAX == 0xffffffffu'
           'SIZE_MAX == 0xffffffff' 'ULONG_MAX == 0xffffffffUL' 'LONG_BIT == 32' 'CHAR_MIN == 0'
           'defined(__i686__)')
for number in "${!spellings[@]}"; do
  printf '#if %s\nint spelled() { return 1; }\n#endif\n' "${spellings[number]}" \
    >"library/spelled_$number.cpp"
  printf '#pragma once\n#if %s\ninline int spelled() { return 1; }\n#endif\n' \
    "${spellings[number]}" >"library/util/spelled_$number.h"
  printf '#include "library/util/spelled_%s.h"\n' "$number" >"library/through_$number.cpp"
done
# SIZE_MAX as a "none", which every processor compiles alike.
printf '#include <cstdint>\nbool none(unsigned long at) { return at == SIZE_MAX; }\n' \
  >library/none.cpp

expected="library/bytes.cpp
library/lanes.cpp
library/near.cpp
$(printf 'library/spelled_%s.cpp\n' "${!spellings[@]}" | LC_ALL=C sort)
+ library/sums.cpp
$(printf 'library/through_%s.cpp\n' "${!spellings[@]}" | LC_ALL=C sort)
library/wide.cpp"
if ! picked=$(scripts/check-cross --list 2>&1); then
  echo "FAILED: scripts/check-cross --list: $picked"
  exit 1
fi
expect "the quick list" "$picked" "$expected"
echo "ok: the quick list picks by the processors' macros and what the includes bring"
rm -r bench  # --all compiles every file, and this build has no benchmarks

# --all: the build's unity batch of the library's files. Each file after the first names
# something of a file before it: `ticks`, declared in a header the first includes, and
# `std::string_literals`, which it uses; only the last two include or use it themselves.
echo 'int ticks();' >library/util/ticks.h
printf '#include <string>\n#include "library/util/ticks.h"\nusing namespace std::string_literals;\nint early() { return ticks(); }\n' >library/early.cpp
echo 'int late() { return ticks(); }' >library/late.cpp
printf '#include <string>\nauto named() { return "name"s; }\n' >library/literal.cpp
printf '#include "library/util/ticks.h"\nint own() { return ticks(); }\n' >library/own.cpp
printf '#include <string>\nusing namespace std::string_literals;\nauto word() { return "word"s; }\n' >library/word.cpp
mkdir -p build/unity
printf '#include "library/%s.cpp"\n' early late literal own plain word >build/unity/library_0.cpp
printf '[{"directory": "%s", "file": "%s", "command": "c++ -I%s -std=c++20 -c %s"}]\n' \
  "$tree/build" "$tree/build/unity/library_0.cpp" "$tree" "$tree/build/unity/library_0.cpp" \
  >build/compile_commands.json
expected_batches='aarch64 library/early.cpp library/late.cpp library/literal.cpp library/own.cpp library/plain.cpp library/word.cpp
i686 library/early.cpp library/own.cpp library/plain.cpp library/word.cpp
i686 library/late.cpp library/literal.cpp'
if ! plan=$(scripts/check-cross --all --list build 2>&1); then
  echo "FAILED: scripts/check-cross --all --list: $plan"
  exit 1
fi
batches=$(grep -v -e bytes -e lanes -e near -e none -e spelled -e sums -e through -e wide <<<"$plan" |
  sort || true)
expect "--all's plan for the batch's files" "$batches" "$expected_batches"
echo "ok: --all compiles for i686 apart a file to which its batch could lend a declaration"
