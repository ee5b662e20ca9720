# 64-bit atomics (the image-text model's team of threads, kit's focus ids, the benchmarks'
# counters) are calls into GCC's libatomic on processors without 64-bit atomic instructions:
# Debian's armel (ARMv5) and mipsel. Every program is linked with it there; elsewhere (x86-64,
# aarch64, armhf, i386…) the compiler makes them inline and nothing is added.
#
# Sets:
#   VELLORAN_ATOMIC_LIBRARIES   `atomic` where 64-bit atomics need it, else empty
include(CheckCXXSourceCompiles)

set(atomics_program "
#include <atomic>
#include <cstdint>
std::atomic<uint64_t> ticket{0};
int main() {
  uint64_t seen = ticket.load(std::memory_order_acquire);
  ticket.compare_exchange_weak(seen, seen + 1);
  return static_cast<int>(ticket.fetch_add(1));
}
")
set(VELLORAN_ATOMIC_LIBRARIES "")
check_cxx_source_compiles("${atomics_program}" VELLORAN_ATOMICS_INLINE)
if(NOT VELLORAN_ATOMICS_INLINE)
  set(CMAKE_REQUIRED_LIBRARIES atomic)
  check_cxx_source_compiles("${atomics_program}" VELLORAN_ATOMICS_IN_LIBATOMIC)
  unset(CMAKE_REQUIRED_LIBRARIES)
  if(NOT VELLORAN_ATOMICS_IN_LIBATOMIC)
    message(FATAL_ERROR "64-bit atomics link neither inline nor with libatomic")
  endif()
  set(VELLORAN_ATOMIC_LIBRARIES atomic)
endif()
