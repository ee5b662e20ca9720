// The image-text model's kernels (every one this processor can run) against sums in double,
// and its team of threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "library/clip/kernels.h"
#include "library/clip/team.h"

namespace {

using clip::Epilogue;
using clip::Kernel;
using clip::kPanelWidth;

// Tests walk through this list and skip what kernel_supported() denies, so the kernels covered
// depend on the machine. A new kernel has to be added here and in kernel_name().
constexpr Kernel kEveryKernel[] = {Kernel::kPlain, Kernel::kAvx2, Kernel::kAvx512};

const char* kernel_name(Kernel kernel) {
  switch (kernel) {
    case Kernel::kPlain:
      return "plain";
    case Kernel::kAvx2:
      return "avx2";
    case Kernel::kAvx512:
      return "avx512";
  }
  return "?";
}

// Values in [-2, 2) from a fixed sequence.
std::vector<float> sequence_numbers(size_t n, uint32_t seed) {
  std::vector<float> v(n);
  for (float& e : v) {
    // Unsigned arithmetic wraps modulo 2^32, so a given seed yields the same numbers on every
    // machine.
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly. Divided by 2^24 they lie in [0, 1), then are stretched
    // and shifted: 8388608 gives 0.5 * 4 - 2 = 0.
    e = static_cast<float>(seed >> 8) / 16777216.0f * 4.0f - 2.0f;
  }
  return v;
}

double gelu_in_double(double x) {
  // In double the exponential stays finite for the inputs used here: x = -200 needs exp(340.4),
  // which a float could not hold.
  return x / (1.0 + std::exp(-1.702 * x));
}

TEST(ClipKernels, PanelProductsMatchSumsInDouble) {
  struct Case {
    // Rows, depth (the length of each sum) and columns. A depth of 0 is allowed and leaves an
    // empty sum, so the output is then just the bias.
    int m, k, n;
    bool bias;
    Epilogue epilogue;
  };
  // Rows past whole register tiles, depths across the depth blocks, narrow panels.
  const Case cases[] = {
      {1, 1, kPanelWidth, false, Epilogue::kStore},
      {6, 64, kPanelWidth, true, Epilogue::kStore},
      {7, 300, kPanelWidth, true, Epilogue::kAdd},
      {13, 600, 17, true, Epilogue::kQuickGelu},
      {50, 768, kPanelWidth, true, Epilogue::kQuickGelu},
      {10, 513, 5, false, Epilogue::kAdd},
      {3, 0, kPanelWidth, true, Epilogue::kStore},
      {5, 40, 1, true, Epilogue::kStore},
  };
  for (Kernel kernel : kEveryKernel) {
    if (!clip::kernel_supported(kernel)) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << kernel_name(kernel) << " m " << c.m << " k " << c.k << " n " << c.n);
      // Each stride is larger than the data it spans, so a kernel that took the width for the
      // stride would read wrong numbers. The two spare output columns show writes past n.
      const int lda = c.k + 3, ldb = kPanelWidth + 16, ldc = c.n + 2;
      auto a = sequence_numbers(static_cast<size_t>(c.m) * lda, 1);
      // The extra panel width keeps b from being empty when k is 0.
      auto b = sequence_numbers(static_cast<size_t>(c.k) * ldb + kPanelWidth, 2);
      auto bias = sequence_numbers(kPanelWidth, 3);
      // The output starts with nonzero numbers, so kAdd has something to add to and kStore must
      // really overwrite.
      auto out = sequence_numbers(static_cast<size_t>(c.m) * ldc, 4);
      const auto before = out;
      clip::panel_product(kernel, a.data(), lda, c.m, c.k, b.data(), ldb,
                          c.bias ? bias.data() : nullptr, out.data(), ldc, c.n, c.epilogue);
      for (int r = 0; r < c.m; ++r)
        for (int j = 0; j < ldc; ++j) {
          const size_t at = static_cast<size_t>(r) * ldc + j;
          if (j >= c.n) {
            // Exact equality, since these columns must not be touched: with n = 17 they are
            // columns 17 and 18.
            ASSERT_EQ(out[at], before[at]) << "outside the columns at " << r << ", " << j;
            continue;
          }
          double sum = c.bias ? bias[j] : 0.0;
          for (int p = 0; p < c.k; ++p)
            sum += static_cast<double>(a[static_cast<size_t>(r) * lda + p]) *
                   b[static_cast<size_t>(p) * ldb + j];
          if (c.epilogue == Epilogue::kAdd) sum += before[at];
          if (c.epilogue == Epilogue::kQuickGelu) sum = gelu_in_double(sum);
          // Rounding error grows with the number of terms, so the tolerance does too: 1e-5 at k =
          // 0 and about 2.55e-4 at k = 600.
          ASSERT_NEAR(out[at], sum, 1e-5 * (1 + std::sqrt(static_cast<double>(c.k))))
              << "at " << r << ", " << j;
        }
    }
  }
}

TEST(ClipKernels, SoftmaxRowsMatchAndZeroWhatTheyLeaveOut) {
  struct Case {
    int limit, length;
    float spread;
  };
  const Case cases[] = {
      {1, 16, 1.0f}, {50, 64, 4.0f}, {64, 64, 40.0f}, {3, 128, 100.0f}, {77, 128, 1.0f}};
  for (Kernel kernel : kEveryKernel) {
    if (!clip::kernel_supported(kernel)) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << kernel_name(kernel) << " limit " << c.limit);
      auto row = sequence_numbers(c.length, 7);
      // A spread of 100 gives inputs from -200 to 200, whose plain exponentials would overflow a
      // float.
      for (float& e : row) e *= c.spread;
      const auto in = row;
      clip::softmax_row(kernel, row.data(), c.limit, c.length);
      // Subtracting the largest input keeps every exponent at or below 0 and the sum at or above
      // 1, and it cancels out in the quotient.
      double top = -INFINITY, sum = 0;
      for (int j = 0; j < c.limit; ++j) top = std::max(top, static_cast<double>(in[j]));
      for (int j = 0; j < c.limit; ++j) sum += std::exp(in[j] - top);
      for (int j = 0; j < c.length; ++j) {
        if (j >= c.limit) {
          // Entries from the limit on must be exactly 0 whatever they held. With limit 1, the
          // first entry is 1 and the other 15 are 0.
          ASSERT_EQ(row[j], 0.0f) << j;
          continue;
        }
        const double want = std::exp(in[j] - top) / sum;
        // The tolerance is relative, with a tiny floor for probabilities such as exp(-300) that a
        // float can only hold as 0.
        ASSERT_NEAR(row[j], want, 1e-6 * want + 1e-30) << j;
      }
    }
  }
}

TEST(ClipKernels, QuickGeluOfLargeAndSmallValues) {
  // Through a product with one unit weight, so that each kernel's activation is the one seen.
  const std::vector<float> xs = {-200.0f, -60.0f, -3.0f, -1e-3f, 0.0f, 0.5f, 2.0f, 30.0f, 90.0f};
  for (Kernel kernel : kEveryKernel) {
    if (!clip::kernel_supported(kernel)) continue;
    SCOPED_TRACE(kernel_name(kernel));
    std::vector<float> unit(kPanelWidth, 1.0f), out(xs.size());
    // Nine rows, depth 1 and one column: each output is x times 1 with no bias, so only the
    // activation can change it.
    clip::panel_product(kernel, xs.data(), 1, static_cast<int>(xs.size()), 1, unit.data(),
                        kPanelWidth, nullptr, out.data(), 1, 1, Epilogue::kQuickGelu);
    for (size_t i = 0; i < xs.size(); ++i) {
      const double want = gelu_in_double(xs[i]);
      EXPECT_NEAR(out[i], want, 1e-6 * std::fabs(want) + 1e-30) << xs[i];
    }
  }
}

TEST(ClipKernels, LayerNormsMatchDouble) {
  for (Kernel kernel : kEveryKernel) {
    if (!clip::kernel_supported(kernel)) continue;
    // 32 and 768 divide evenly into vectors of 8 or 16 floats, 35 leaves 3 over, and 7 does not
    // fill even one vector.
    for (int width : {32, 35, 768, 7}) {
      SCOPED_TRACE(testing::Message() << kernel_name(kernel) << " width " << width);
      auto x = sequence_numbers(width, 11);
      // The values now lie in [-1, 11) with a mean near 5, so a kernel that failed to subtract the
      // mean would be far off.
      for (float& e : x) e = e * 3.0f + 5.0f;  // off centre
      const auto weight = sequence_numbers(width, 12);
      const auto bias = sequence_numbers(width, 13);
      // The one element past the row holds a marker that the kernel must leave alone.
      std::vector<float> y(width + 1, 99.0f);
      clip::layer_norm_row(kernel, x.data(), y.data(), weight.data(), bias.data(), width, 1e-5f);
      double mean = 0, var = 0;
      for (float e : x) mean += e;
      mean /= width;
      for (float e : x) var += (e - mean) * (e - mean);
      // Divides by the width, not by width - 1, and epsilon is later added under the root; the
      // kernels must do the same.
      var /= width;
      for (int i = 0; i < width; ++i)
        ASSERT_NEAR(y[i], (x[i] - mean) / std::sqrt(var + 1e-5) * weight[i] + bias[i], 1e-5) << i;
      EXPECT_EQ(y[width], 99.0f);  // nothing past the row
    }
  }
}

TEST(ClipTeam, EveryTaskRunsOnceOnADistinctSlot) {
  for (int threads : {1, 3, 8}) {
    clip::Team team(threads);
    EXPECT_EQ(team.size(), threads);
    // Many short jobs back to back, as an encoder's steps are, then one after the helpers sleep.
    for (int round = 0; round < 2000; ++round) {
      // Between 1 and 37 tasks, so some jobs have fewer tasks than threads and others many more.
      const int tasks = 1 + round % 37;
      std::vector<std::atomic<int>> runs(tasks);
      std::vector<std::atomic<int>> busy(threads);
      std::atomic<bool> shared_slot{false};
      // The counters are locals checked right after this call, so run() must not return before the
      // last task is done. Slots index busy, so they must stay below the thread count.
      team.run(tasks, [&](int index, int slot) {
        // fetch_add returns the value before the addition, so anything but 0 means another task is
        // running on this slot at the same moment.
        if (busy[slot].fetch_add(1) != 0) shared_slot = true;
        runs[index].fetch_add(1);
        busy[slot].fetch_sub(1);
      });
      for (int i = 0; i < tasks; ++i) ASSERT_EQ(runs[i].load(), 1) << threads << " " << round;
      ASSERT_FALSE(shared_slot.load());
      // A pause long enough for idle helpers to go to sleep, so that round 1001 has to wake them.
      if (round == 1000) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}

}  // namespace
