#include "library/util/vector_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "library/util/fan_out.h"

namespace {

#if defined(__x86_64__)
// Leaves the upper halves of a 256-bit register in use, as code built for AVX does when it
// returns without clearing them (written out: the compiler would clear them after AVX code).
void leave_upper_halves_in_use() {
  if (__builtin_cpu_supports("avx")) asm volatile("vpcmpeqd %%ymm15, %%ymm15, %%ymm15" ::: "xmm15");
}
#endif

class VectorState : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__x86_64__)
    leave_upper_halves_in_use();
    if (!util::upper_vector_halves_in_use())
      GTEST_SKIP() << "this processor does not tell whether its upper vector halves are in use";
#else
    GTEST_SKIP() << "x86-64 only";
#endif
  }
};

TEST_F(VectorState, ClearingLeavesTheUpperHalvesFree) {
  util::clear_upper_vector_halves();
  EXPECT_FALSE(util::upper_vector_halves_in_use());
}

// A thread begins with the registers of the thread that started it: the parts of a walk
// started by a thread with its upper halves in use begin clear all the same.
TEST_F(VectorState, EveryPartOfAFanOutBeginsClear) {
  constexpr size_t kParts = 4;
  std::vector<char> in_use(kParts, 1);
  util::fan_out(kParts, [&](size_t part) { in_use[part] = util::upper_vector_halves_in_use(); });
  EXPECT_EQ(in_use, std::vector<char>(kParts, 0));
}

}  // namespace
