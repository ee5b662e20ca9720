#!/usr/bin/env bash
# scripts/check-cross runs in a build folder only configured: it makes the headers the build
# generates (the target velloran_generated) before compiling the files that include them, in a
# small project of its own. Exits 77 (skipped) without a cross compiler, as the check does.
#   check_cross_generated.sh <source folder>
# shellcheck source=tests/scripts/scratch_tree.sh
. "$(dirname "$0")/scratch_tree.sh" "$1" check-cross
mkdir library

cat >CMakeLists.txt <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(stand_in CXX)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(made ${CMAKE_BINARY_DIR}/generated/library/made.h)
add_custom_command(OUTPUT ${made}
                   COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/library/made.h.in ${made}
                   DEPENDS ${CMAKE_SOURCE_DIR}/library/made.h.in VERBATIM)
add_custom_target(velloran_generated DEPENDS ${made})
add_library(lanes OBJECT library/lanes.cpp)
add_dependencies(lanes velloran_generated)
target_include_directories(lanes PRIVATE ${CMAKE_BINARY_DIR}/generated)
CMAKE
echo 'constexpr int kMadeLanes = 4;' >library/made.h.in
# On the quick list by its aarch64 part, and including the generated header.
cat >library/lanes.cpp <<'CPP'
#include "library/made.h"
#if defined(__aarch64__)
int lanes() { return kMadeLanes; }
#else
int lanes() { return 1; }
#endif
CPP
cmake -S . -B build >/dev/null

status=0
output=$(scripts/check-cross -j 2 build 2>&1) || status=$?
if [ $status = 77 ]; then
  echo "$output"
  exit 77
fi
if [ $status != 0 ] || [ ! -f build/generated/library/made.h ]; then
  printf 'FAILED: scripts/check-cross in a build folder only configured:\n%s\n' "$output"
  exit 1
fi
echo "ok: the check makes the headers the build generates before it compiles"
