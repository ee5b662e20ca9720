/*
 * Provides the numeric kernels of the model: matrix products over a panel of columns, softmax,
 * layer normalisation and QuickGELU. The first three exist in plain C++ and, on x86-64, in AVX2
 * and AVX-512 forms, and the caller passes the kernel to use. A process-wide choice starts at the
 * best the processor supports and can be lowered through use_kernel. Vector products go through
 * product_tiled, which splits the work into depth blocks and small row tiles and keeps partial
 * sums in C between blocks. Results may differ slightly between kernels, since they round and sum
 * in different orders.
 */
#include "library/clip/kernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__x86_64__)
// GCC 12's AVX-512 header starts some results from a deliberately undefined register value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#define VL_CLIP_X86 1
#endif

namespace clip {

namespace {

constexpr float kQuickGeluScale = 1.702f;
// Rows of A a register tile covers.
constexpr int kTileRows = 6;
// Depth (entries of k) a pass over a panel covers, so that the panel's part stays in the
// first-level cache while every row tile runs over it.
constexpr int kDepthBlock = 256;

// This equals x times the sigmoid of 1.702x. For x = 1 the divisor is 1 + 0.182, giving about
// 0.846.
float quick_gelu_one(float x) {
  return x / (1.0f + std::exp(-kQuickGeluScale * x));
}

// The vector functions are compiled for their own instruction sets through target attributes, so
// running one on a processor without them would fault. The AVX2 code also uses fused multiply-add,
// hence the second test.
Kernel best_kernel() {
#if VL_CLIP_X86
  if (__builtin_cpu_supports("avx512f")) return Kernel::kAvx512;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return Kernel::kAvx2;
#endif
  return Kernel::kPlain;
}

// The local static is initialised on the first call, safely even when threads race to it, and the
// atomic lets the choice change while others read it.
std::atomic<Kernel>& chosen_kernel() {
  static std::atomic<Kernel> chosen{best_kernel()};
  return chosen;
}

// Computes A (m × k) times B (k × n) plus the bias, one output value at a time. The strides lda,
// ldb and ldc are counted in floats. With k = 0 the sum is just the bias, or zero without one.
void product_plain(const float* a, int lda, int m, int k, const float* b, int ldb,
                   const float* bias, float* c, int ldc, int n, Epilogue epilogue) {
  for (int r = 0; r < m; ++r) {
    const float* ar = a + static_cast<size_t>(r) * lda;
    float* cr = c + static_cast<size_t>(r) * ldc;
    for (int j = 0; j < n; ++j) {
      float sum = bias ? bias[j] : 0.0f;
      for (int p = 0; p < k; ++p) sum += ar[p] * b[static_cast<size_t>(p) * ldb + j];
      if (epilogue == Epilogue::kAdd)
        cr[j] += sum;
      else if (epilogue == Epilogue::kQuickGelu)
        cr[j] = quick_gelu_one(sum);
      else
        cr[j] = sum;
    }
  }
}

// Normalises the first `limit` scores and zeroes the rest, as if those had been minus infinity.
void softmax_plain(float* row, int limit, int length) {
  float top = -std::numeric_limits<float>::infinity();
  for (int j = 0; j < limit; ++j) top = std::max(top, row[j]);
  float sum = 0;
  // Subtracting the largest score leaves the result unchanged but keeps exp at or below 1. Scores
  // {1000, 999} would overflow directly; shifted they give 1 and 0.368, which scale to 0.731 and
  // 0.269.
  for (int j = 0; j < limit; ++j) {
    row[j] = std::exp(row[j] - top);
    sum += row[j];
  }
  float scale = 1.0f / sum;
  for (int j = 0; j < limit; ++j) row[j] *= scale;
  std::fill(row + limit, row + length, 0.0f);
}

// x and y may be the same row: the mean and variance are complete before the first write, and each
// y[i] needs no other element of x.
void layer_norm_plain(const float* x, float* y, const float* weight, const float* bias, int width,
                      float eps) {
  float mean = 0;
  for (int i = 0; i < width; ++i) mean += x[i];
  mean /= static_cast<float>(width);
  float var = 0;
  for (int i = 0; i < width; ++i) var += (x[i] - mean) * (x[i] - mean);
  var /= static_cast<float>(width);
  // eps keeps the root above zero for a row of equal values, whose output is then simply the bias.
  const float inv = 1.0f / std::sqrt(var + eps);
  for (int i = 0; i < width; ++i) y[i] = (x[i] - mean) * inv * weight[i] + bias[i];
}

#if VL_CLIP_X86

// expf in vector form (the Cephes polynomial): within 2 ulp; 0 below kExpLow.
constexpr float kExpLow = -87.3365447f;
// Clamping here keeps the power of two at 127 or less, the largest exponent a finite float can
// have.
constexpr float kExpHigh = 88.3762626647949f;
constexpr float kLog2e = 1.44269504088896341f;
// ln 2 is split in two. The high part has few significant bits, so n times it is exact in a float,
// and the low part then corrects the remainder.
constexpr float kLn2High = 0.693359375f;
constexpr float kLn2Low = -2.12194440e-4f;
// Highest power first, as the Horner loops consume them. The constant and linear terms of the
// series are added separately.
constexpr float kExpPoly[] = {1.9875691500e-4f, 1.3981999507e-3f, 8.3334519073e-3f,
                              4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f};

// ---- AVX-512 ----

__attribute__((target("avx512f"))) __m512 exp_avx512(__m512 x) {
  // Noted before the clamp, which would otherwise hide which lanes were too small.
  const __mmask16 under = _mm512_cmp_ps_mask(x, _mm512_set1_ps(kExpLow), _CMP_LT_OQ);
  x = _mm512_max_ps(_mm512_min_ps(x, _mm512_set1_ps(kExpHigh)), _mm512_set1_ps(kExpLow));
  // Writes x as n·ln 2 + r with r at most about 0.35 in size, where the polynomial is accurate.
  // For x = 1, n = 1 and r = 0.307, so the result is 1.359 × 2 = 2.718.
  const __m512 n = _mm512_roundscale_ps(_mm512_mul_ps(x, _mm512_set1_ps(kLog2e)),
                                        _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  __m512 r = _mm512_fnmadd_ps(n, _mm512_set1_ps(kLn2High), x);
  r = _mm512_fnmadd_ps(n, _mm512_set1_ps(kLn2Low), r);
  __m512 y = _mm512_set1_ps(kExpPoly[0]);
  for (int i = 1; i < 6; ++i) y = _mm512_fmadd_ps(y, r, _mm512_set1_ps(kExpPoly[i]));
  // With P(r) in y, this and the next line form 1 + r + r²·P(r).
  y = _mm512_fmadd_ps(y, _mm512_mul_ps(r, r), r);
  y = _mm512_add_ps(y, _mm512_set1_ps(1.0f));
  return _mm512_maskz_mov_ps(static_cast<__mmask16>(~under), _mm512_scalef_ps(y, n));
}

__attribute__((target("avx512f"))) __m512 quick_gelu_avx512(__m512 x) {
  // For a very negative x the exponential stops at its clamp, near 2.4e38, so the quotient is a
  // tiny negative number and not a division by infinity.
  const __m512 e = exp_avx512(_mm512_mul_ps(x, _mm512_set1_ps(-kQuickGeluScale)));
  return _mm512_div_ps(x, _mm512_add_ps(e, _mm512_set1_ps(1.0f)));
}

// Rows [0, R) × the panel's kPanelWidth columns over depth k. The sums start from C when
// `from_c`, plus the bias when given; `gelu` applies QuickGELU before storing.
template <int R>
__attribute__((target("avx512f"))) void tile_avx512(const float* a, int lda, int k, const float* b,
                                                    int ldb, const float* bias, float* c, int ldc,
                                                    bool from_c, bool gelu) {
  // Vectors are loaded and stored whole, so kPanelWidth has to be a multiple of 16, and B, C and
  // the bias must be readable across the full panel.
  constexpr int kVectors = kPanelWidth / 16;
  __m512 acc[R][kVectors];
  const float* rows[R];
#pragma GCC unroll 8
  for (int r = 0; r < R; ++r) {
    rows[r] = a + static_cast<size_t>(r) * lda;
#pragma GCC unroll 4
    for (int v = 0; v < kVectors; ++v) {
      __m512 start =
          from_c ? _mm512_loadu_ps(c + static_cast<size_t>(r) * ldc + 16 * v) : _mm512_setzero_ps();
      if (bias) start = _mm512_add_ps(start, _mm512_loadu_ps(bias + 16 * v));
      acc[r][v] = start;
    }
  }
  // Each step loads one row of B once and adds it, scaled by A's entry, to the sums of the R rows.
  // C is not touched until the depth is done.
  for (int p = 0; p < k; ++p) {
    const float* bp = b + static_cast<size_t>(p) * ldb;
    __m512 bv[kVectors];
#pragma GCC unroll 4
    for (int v = 0; v < kVectors; ++v) bv[v] = _mm512_loadu_ps(bp + 16 * v);
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) {
      const __m512 av = _mm512_set1_ps(rows[r][p]);
#pragma GCC unroll 4
      for (int v = 0; v < kVectors; ++v) acc[r][v] = _mm512_fmadd_ps(av, bv[v], acc[r][v]);
    }
  }
#pragma GCC unroll 8
  for (int r = 0; r < R; ++r)
#pragma GCC unroll 4
    for (int v = 0; v < kVectors; ++v) {
      __m512 out = gelu ? quick_gelu_avx512(acc[r][v]) : acc[r][v];
      _mm512_storeu_ps(c + static_cast<size_t>(r) * ldc + 16 * v, out);
    }
}

using TileFn = void (*)(const float*, int, int, const float*, int, const float*, float*, int, bool,
                        bool);

// Indexed by row count. Entry 0 is never called, because product_tiled passes between 1 and
// kTileRows rows.
constexpr TileFn kTilesAvx512[kTileRows + 1] = {nullptr,        tile_avx512<1>, tile_avx512<2>,
                                                tile_avx512<3>, tile_avx512<4>, tile_avx512<5>,
                                                tile_avx512<6>};

// Works on whole vectors up to `length`, which must therefore be a multiple of 16. The minus
// infinities written past `limit` cannot win the maximum, and exp_avx512 turns them into exact
// zeros.
__attribute__((target("avx512f"))) void softmax_avx512(float* row, int limit, int length) {
  std::fill(row + limit, row + length, -std::numeric_limits<float>::infinity());
  __m512 top = _mm512_set1_ps(-std::numeric_limits<float>::infinity());
  for (int j = 0; j < length; j += 16) top = _mm512_max_ps(top, _mm512_loadu_ps(row + j));
  const __m512 most = _mm512_set1_ps(_mm512_reduce_max_ps(top));
  __m512 sum = _mm512_setzero_ps();
  for (int j = 0; j < length; j += 16) {
    __m512 e = exp_avx512(_mm512_sub_ps(_mm512_loadu_ps(row + j), most));
    _mm512_storeu_ps(row + j, e);
    sum = _mm512_add_ps(sum, e);
  }
  const __m512 scale = _mm512_set1_ps(1.0f / _mm512_reduce_add_ps(sum));
  for (int j = 0; j < length; j += 16)
    _mm512_storeu_ps(row + j, _mm512_mul_ps(_mm512_loadu_ps(row + j), scale));
}

__attribute__((target("avx512f"))) void layer_norm_avx512(const float* x, float* y,
                                                          const float* weight, const float* bias,
                                                          int width, float eps) {
  const int whole = width / 16 * 16;
  // One bit per leftover element: width 70 gives whole = 64 and tail = 0x3F. When width is a
  // multiple of 16 the mask is 0 and the masked loads read nothing.
  const auto tail = static_cast<__mmask16>((1u << (width - whole)) - 1);
  __m512 sum = _mm512_setzero_ps();
  for (int i = 0; i < whole; i += 16) sum = _mm512_add_ps(sum, _mm512_loadu_ps(x + i));
  sum = _mm512_add_ps(sum, _mm512_maskz_loadu_ps(tail, x + whole));
  const __m512 mean = _mm512_set1_ps(_mm512_reduce_add_ps(sum) / static_cast<float>(width));
  __m512 squares = _mm512_setzero_ps();
  for (int i = 0; i < whole; i += 16) {
    const __m512 d = _mm512_sub_ps(_mm512_loadu_ps(x + i), mean);
    squares = _mm512_fmadd_ps(d, d, squares);
  }
  // The subtraction is masked too. Otherwise the unused lanes would hold minus the mean and add
  // its square to the variance.
  const __m512 d = _mm512_maskz_sub_ps(tail, _mm512_maskz_loadu_ps(tail, x + whole), mean);
  squares = _mm512_fmadd_ps(d, d, squares);
  const float var = _mm512_reduce_add_ps(squares) / static_cast<float>(width);
  const __m512 inv = _mm512_set1_ps(1.0f / std::sqrt(var + eps));
  for (int i = 0; i < width; i += 16) {
    const __mmask16 lanes = i < whole ? static_cast<__mmask16>(0xFFFF) : tail;
    const __m512 scaled =
        _mm512_mul_ps(_mm512_sub_ps(_mm512_maskz_loadu_ps(lanes, x + i), mean), inv);
    const __m512 out = _mm512_fmadd_ps(scaled, _mm512_maskz_loadu_ps(lanes, weight + i),
                                       _mm512_maskz_loadu_ps(lanes, bias + i));
    // The masked store leaves memory beyond y[width - 1] untouched.
    _mm512_mask_storeu_ps(y + i, lanes, out);
  }
}

// ---- AVX2 ----

__attribute__((target("avx2,fma"))) __m256 exp_avx2(__m256 x) {
  // Here the comparison yields lanes of all ones or all zeros, used at the end to clear the lanes
  // below the range.
  const __m256 under = _mm256_cmp_ps(x, _mm256_set1_ps(kExpLow), _CMP_LT_OQ);
  x = _mm256_max_ps(_mm256_min_ps(x, _mm256_set1_ps(kExpHigh)), _mm256_set1_ps(kExpLow));
  const __m256 n = _mm256_round_ps(_mm256_mul_ps(x, _mm256_set1_ps(kLog2e)),
                                   _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  __m256 r = _mm256_fnmadd_ps(n, _mm256_set1_ps(kLn2High), x);
  r = _mm256_fnmadd_ps(n, _mm256_set1_ps(kLn2Low), r);
  __m256 y = _mm256_set1_ps(kExpPoly[0]);
  for (int i = 1; i < 6; ++i) y = _mm256_fmadd_ps(y, r, _mm256_set1_ps(kExpPoly[i]));
  y = _mm256_fmadd_ps(y, _mm256_mul_ps(r, r), r);
  y = _mm256_add_ps(y, _mm256_set1_ps(1.0f));
  // Builds 2^n by placing n + 127 in the exponent bits. For n = 1, 128 << 23 is the bit pattern of
  // 2.0f. The clamp keeps n between -126 and 127, so the exponent field stays within 1 to 254.
  const __m256i bits =
      _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
  y = _mm256_mul_ps(y, _mm256_castsi256_ps(bits));
  return _mm256_andnot_ps(under, y);
}

__attribute__((target("avx2,fma"))) __m256 quick_gelu_avx2(__m256 x) {
  const __m256 e = exp_avx2(_mm256_mul_ps(x, _mm256_set1_ps(-kQuickGeluScale)));
  return _mm256_div_ps(x, _mm256_add_ps(e, _mm256_set1_ps(1.0f)));
}

// As tile_avx512, a strip of 16 columns at a time (the registers hold fewer sums).
template <int R>
__attribute__((target("avx2,fma"))) void tile_avx2(const float* a, int lda, int k, const float* b,
                                                   int ldb, const float* bias, float* c, int ldc,
                                                   bool from_c, bool gelu) {
  // Six rows of two vectors need 12 sums. With two vectors of B and one broadcast value that makes
  // 15 of the 16 AVX2 registers.
  constexpr int kStrip = 16;
  const float* rows[R];
#pragma GCC unroll 8
  for (int r = 0; r < R; ++r) rows[r] = a + static_cast<size_t>(r) * lda;
  for (int s = 0; s < kPanelWidth; s += kStrip) {
    __m256 acc[R][2];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 2
      for (int v = 0; v < 2; ++v) {
        // When an earlier depth block has left partial sums in C, or the caller wants the product
        // added, the tile carries on from there.
        __m256 start = from_c ? _mm256_loadu_ps(c + static_cast<size_t>(r) * ldc + s + 8 * v)
                              : _mm256_setzero_ps();
        if (bias) start = _mm256_add_ps(start, _mm256_loadu_ps(bias + s + 8 * v));
        acc[r][v] = start;
      }
    for (int p = 0; p < k; ++p) {
      const float* bp = b + static_cast<size_t>(p) * ldb + s;
      const __m256 b0 = _mm256_loadu_ps(bp);
      const __m256 b1 = _mm256_loadu_ps(bp + 8);
#pragma GCC unroll 8
      for (int r = 0; r < R; ++r) {
        const __m256 av = _mm256_broadcast_ss(rows[r] + p);
        acc[r][0] = _mm256_fmadd_ps(av, b0, acc[r][0]);
        acc[r][1] = _mm256_fmadd_ps(av, b1, acc[r][1]);
      }
    }
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 2
      for (int v = 0; v < 2; ++v) {
        __m256 out = gelu ? quick_gelu_avx2(acc[r][v]) : acc[r][v];
        _mm256_storeu_ps(c + static_cast<size_t>(r) * ldc + s + 8 * v, out);
      }
  }
}

__attribute__((target("avx2,fma"))) float sum_lanes_avx2(__m256 v) {
  // _mm256_store_ps requires a 32-byte aligned address.
  alignas(32) float lanes[8];
  _mm256_store_ps(lanes, v);
  float total = 0;
  for (float lane : lanes) total += lane;
  return total;
}

__attribute__((target("avx2,fma"))) void layer_norm_avx2(const float* x, float* y,
                                                         const float* weight, const float* bias,
                                                         int width, float eps) {
  // Elements past the last whole vector are handled one by one in the scalar loops: width 70 gives
  // 64 in vectors and 6 in scalars.
  const int whole = width / 8 * 8;
  __m256 sum = _mm256_setzero_ps();
  for (int i = 0; i < whole; i += 8) sum = _mm256_add_ps(sum, _mm256_loadu_ps(x + i));
  float total = sum_lanes_avx2(sum);
  for (int i = whole; i < width; ++i) total += x[i];
  const float mean = total / static_cast<float>(width);
  const __m256 means = _mm256_set1_ps(mean);
  __m256 squares = _mm256_setzero_ps();
  for (int i = 0; i < whole; i += 8) {
    const __m256 d = _mm256_sub_ps(_mm256_loadu_ps(x + i), means);
    squares = _mm256_fmadd_ps(d, d, squares);
  }
  float var = sum_lanes_avx2(squares);
  for (int i = whole; i < width; ++i) var += (x[i] - mean) * (x[i] - mean);
  var /= static_cast<float>(width);
  const float inv = 1.0f / std::sqrt(var + eps);
  const __m256 invs = _mm256_set1_ps(inv);
  for (int i = 0; i < whole; i += 8) {
    const __m256 scaled = _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(x + i), means), invs);
    _mm256_storeu_ps(
        y + i, _mm256_fmadd_ps(scaled, _mm256_loadu_ps(weight + i), _mm256_loadu_ps(bias + i)));
  }
  for (int i = whole; i < width; ++i) y[i] = (x[i] - mean) * inv * weight[i] + bias[i];
}

constexpr TileFn kTilesAvx2[kTileRows + 1] = {
    nullptr, tile_avx2<1>, tile_avx2<2>, tile_avx2<3>, tile_avx2<4>, tile_avx2<5>, tile_avx2<6>};

// The same scheme as softmax_avx512 in steps of 8, so `length` must be a multiple of 8.
__attribute__((target("avx2,fma"))) void softmax_avx2(float* row, int limit, int length) {
  std::fill(row + limit, row + length, -std::numeric_limits<float>::infinity());
  __m256 top = _mm256_set1_ps(-std::numeric_limits<float>::infinity());
  for (int j = 0; j < length; j += 8) top = _mm256_max_ps(top, _mm256_loadu_ps(row + j));
  alignas(32) float lanes[8];
  _mm256_store_ps(lanes, top);
  const __m256 most = _mm256_set1_ps(*std::max_element(lanes, lanes + 8));
  __m256 sum = _mm256_setzero_ps();
  for (int j = 0; j < length; j += 8) {
    __m256 e = exp_avx2(_mm256_sub_ps(_mm256_loadu_ps(row + j), most));
    _mm256_storeu_ps(row + j, e);
    sum = _mm256_add_ps(sum, e);
  }
  const __m256 scale = _mm256_set1_ps(1.0f / sum_lanes_avx2(sum));
  for (int j = 0; j < length; j += 8)
    _mm256_storeu_ps(row + j, _mm256_mul_ps(_mm256_loadu_ps(row + j), scale));
}

// A full-width panel product by register tiles, depth block by depth block.
void product_tiled(const TileFn* tiles, const float* a, int lda, int m, int k, const float* b,
                   int ldb, const float* bias, float* c, int ldc, Epilogue epilogue) {
  // The d == 0 test gives k = 0 one pass, so that the bias and epilogue still reach C. A depth of
  // 600 runs as blocks of 256, 256 and 88.
  for (int d = 0; d < k || d == 0; d += kDepthBlock) {
    const int depth = std::min(kDepthBlock, k - d);
    const bool first = d == 0;
    const bool last = d + kDepthBlock >= k;
    // Between blocks C holds unfinished sums, so later blocks must start from it. For the same
    // reason the bias goes in with the first block alone, and QuickGELU waits for the last;
    // applied earlier it would distort the partial sums.
    const bool from_c = !first || epilogue == Epilogue::kAdd;
    const bool gelu = last && epilogue == Epilogue::kQuickGelu;
    // The last tile may be shorter: 14 rows run as 6, 6 and 2.
    for (int r = 0; r < m; r += kTileRows) {
      const int rows = std::min(kTileRows, m - r);
      tiles[rows](a + static_cast<size_t>(r) * lda + d, lda, depth,
                  b + static_cast<size_t>(d) * ldb, ldb, first ? bias : nullptr,
                  c + static_cast<size_t>(r) * ldc, ldc, from_c, gelu);
    }
    if (k == 0) break;
  }
}

#endif  // VL_CLIP_X86

}  // namespace

Kernel kernel() {
  // Relaxed order is enough, since no other data is published through this value.
  return chosen_kernel().load(std::memory_order_relaxed);
}

bool kernel_supported(Kernel kernel) {
  // This and the std::min in use_kernel rely on the Kernel values being ordered from plain to most
  // demanding.
  return kernel <= best_kernel();
}

// A request beyond what the processor supports is lowered, so callers should go by the returned
// kernel.
Kernel use_kernel(Kernel wanted) {
  const Kernel used = std::min(wanted, best_kernel());
  chosen_kernel().store(used);
  return used;
}

// These three: away from x86-64 every kernel is the plain one, and `kernel` goes unused.
void panel_product([[maybe_unused]] Kernel kernel, const float* a, int lda, int m, int k,
                   const float* b, int ldb, const float* bias, float* c, int ldc, int n,
                   Epilogue epilogue) {
#if VL_CLIP_X86
  if (kernel != Kernel::kPlain && m > 0) {
    const TileFn* tiles = kernel == Kernel::kAvx512 ? kTilesAvx512 : kTilesAvx2;
    if (n == kPanelWidth) {
      product_tiled(tiles, a, lda, m, k, b, ldb, bias, c, ldc, epilogue);
      return;
    }
    // A narrower C: through a full-width copy of its columns.
    thread_local std::vector<float> wide;
    // C is copied in because kAdd starts from its values; the columns past n are padding. The bias
    // and B are still read at full panel width, so they need kPanelWidth columns even when n is
    // smaller. Being thread_local, the buffer keeps its capacity for later calls.
    wide.assign(static_cast<size_t>(m) * kPanelWidth, 0.0f);
    for (int r = 0; r < m; ++r)
      std::copy_n(c + static_cast<size_t>(r) * ldc, n, wide.data() + r * kPanelWidth);
    product_tiled(tiles, a, lda, m, k, b, ldb, bias, wide.data(), kPanelWidth, epilogue);
    // Copies back n columns a row, so whatever lies beside a narrow C survives.
    for (int r = 0; r < m; ++r)
      std::copy_n(wide.data() + r * kPanelWidth, n, c + static_cast<size_t>(r) * ldc);
    return;
  }
#endif
  product_plain(a, lda, m, k, b, ldb, bias, c, ldc, n, epilogue);
}

void softmax_row([[maybe_unused]] Kernel kernel, float* row, int limit, int length) {
#if VL_CLIP_X86
  // The vector forms process whole vectors, so `length` must suit the chosen kernel, while the
  // plain form takes any length.
  if (kernel == Kernel::kAvx512) return softmax_avx512(row, limit, length);
  if (kernel == Kernel::kAvx2) return softmax_avx2(row, limit, length);
#endif
  softmax_plain(row, limit, length);
}

void layer_norm_row([[maybe_unused]] Kernel kernel, const float* x, float* y, const float* weight,
                    const float* bias, int width, float eps) {
#if VL_CLIP_X86
  if (kernel == Kernel::kAvx512) return layer_norm_avx512(x, y, weight, bias, width, eps);
  if (kernel == Kernel::kAvx2) return layer_norm_avx2(x, y, weight, bias, width, eps);
#endif
  layer_norm_plain(x, y, weight, bias, width, eps);
}

// Works in place with the scalar formula, whichever kernel is chosen.
void quick_gelu(float* v, size_t n) {
  for (size_t i = 0; i < n; ++i) v[i] = quick_gelu_one(v[i]);
}

}  // namespace clip
