#include "library/util/vector_state.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>

#include <cstdint>
#endif

namespace util {

#if defined(__x86_64__)

namespace {

// The XGETBV register that tells which parts of the register state are in use, and the part
// of the upper halves of the 256-bit registers.
constexpr unsigned kInUseRegister = 1;
constexpr uint64_t kUpperHalves = 1u << 2;
// CPUID leaf 0xD, subleaf 1, EAX: the processor answers XGETBV for the register in use.
constexpr unsigned kStateLeaf = 0xD;
constexpr unsigned kInUseSupported = 1u << 2;

bool has_avx() {
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
}

[[gnu::target("avx")]] void zero_upper() {
  _mm256_zeroupper();
}

[[gnu::target("xsave")]] uint64_t state_in_use() {
  return _xgetbv(kInUseRegister);
}

bool can_tell() {
  static const bool answers = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!has_avx() || !__get_cpuid_count(kStateLeaf, 1, &eax, &ebx, &ecx, &edx)) return false;
    return (eax & kInUseSupported) != 0;
  }();
  return answers;
}

}  // namespace

void clear_upper_vector_halves() {
  if (has_avx()) zero_upper();
}

bool upper_vector_halves_in_use() {
  return can_tell() && (state_in_use() & kUpperHalves) != 0;
}

#else

void clear_upper_vector_halves() {}
bool upper_vector_halves_in_use() {
  return false;
}

#endif

}  // namespace util
