#!/usr/bin/env bash
# The image-text model's team of threads, whose 64-bit atomics are calls into libatomic on
# processors without 64-bit atomic instructions, links there as the build sets it up
# (cmake/atomics.cmake): built for ARMv5, Debian armel's processor, with the armhf cross
# compiler and its libraries (the same calls, and no armel root needed). Exits 77 (skipped)
# without that compiler (scripts/install-deps cross installs it).
#   atomics_link.sh <source folder>
# shellcheck source=tests/scripts/scratch_tree.sh
. "$(dirname "$0")/scratch_tree.sh" "$1"
compiler=arm-linux-gnueabihf-g++
if ! command -v $compiler >/dev/null; then
  echo "skipped: $compiler not installed (scripts/install-deps cross installs it)"
  exit 77
fi
mkdir -p cmake library/clip
cp "$source/cmake/atomics.cmake" cmake/
cp "$source/library/clip/team.h" "$source/library/clip/team.cpp" library/clip/
cat >main.cpp <<'CPP'
#include <atomic>

#include "library/clip/team.h"

int main() {
  clip::Team team(2);
  std::atomic<int> done{0};
  team.run(4, [&](int, int) { ++done; });
  return done == 4 ? 0 : 1;
}
CPP
cat >CMakeLists.txt <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(atomics CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(Threads REQUIRED)
include(cmake/atomics.cmake)
link_libraries(${VELLORAN_ATOMIC_LIBRARIES})
add_executable(team main.cpp library/clip/team.cpp)
target_include_directories(team PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(team PRIVATE Threads::Threads)
CMAKE
# ARMv5 (no 64-bit atomic instructions) with the armhf libraries' calling convention.
if ! output=$(cmake -S . -B build -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=arm \
  -DCMAKE_CXX_COMPILER=$compiler -DCMAKE_CXX_FLAGS="-march=armv5te -marm -mfpu=vfp -mfloat-abi=hard" \
  2>&1 && cmake --build build 2>&1); then
  printf 'FAILED: the team of threads does not link for ARMv5:\n%s\n' "$output"
  exit 1
fi
grep -qx "VELLORAN_ATOMICS_IN_LIBATOMIC:INTERNAL=1" build/CMakeCache.txt ||
  { echo "FAILED: the build did not find that 64-bit atomics need libatomic there"; exit 1; }
echo "ok: the team of threads links for ARMv5, with libatomic"
