// The image-text model's arithmetic on this processor: matrix products on weights packed into
// column panels, softmax rows and QuickGELU, each in an AVX-512 and an AVX2 form chosen at run
// time by what the processor offers, and in a plain form for processors with neither (the
// linear layers then stay on the system's BLAS). Matrices are row-major floats.
#pragma once

#include <cstddef>

namespace clip {

// The ways the model's arithmetic can run, plainest first.
enum class Kernel { kPlain, kAvx2, kAvx512 };

// The kernel layers loaded from now on use: the best the processor has, unless lowered by
// `use_kernel`.
Kernel kernel();
// Whether the processor can run `kernel`.
bool kernel_supported(Kernel kernel);
// Lowers (or raises back) the kernel of layers loaded from now on, at most to the best the
// processor has; returns the one in effect. Lets tests run every path on one machine.
Kernel use_kernel(Kernel wanted);

// Columns of one weight panel: a linear layer's weights are stored as panels of this many
// output columns, each [in × kPanelWidth] with its rows (one per input) one after another, so
// that a product reads every weight once, in order.
inline constexpr int kPanelWidth = 64;

// What a product does with the sums it makes for C.
enum class Epilogue {
  kStore,      // C = sums
  kAdd,        // C += sums (a residual connection)
  kQuickGelu,  // C = quick_gelu(sums)
};

// C[r][j] = A[r] · B[:, j] (+ bias[j]), for r < m and j < n ≤ kPanelWidth, by `epilogue`:
// A is m × k with row stride lda; B is k rows of kPanelWidth readable floats with row stride
// ldb (columns from n on are read, not used); bias is null or kPanelWidth readable floats;
// C has row stride ldc.
void panel_product(Kernel kernel, const float* a, int lda, int m, int k, const float* b, int ldb,
                   const float* bias, float* c, int ldc, int n, Epilogue epilogue);

// Softmax of a row in place over its first `limit` entries; the rest of its `length` entries
// become 0. `length` is a multiple of 16.
void softmax_row(Kernel kernel, float* row, int limit, int length);

// y = (x - mean) / sqrt(variance + eps) × weight + bias over `width` floats; `y` may be `x`.
void layer_norm_row(Kernel kernel, const float* x, float* y, const float* weight, const float* bias,
                    int width, float eps);

// x·σ(1.702x) in place, the activation of CLIP's MLPs, in the plain form (the other kernels
// apply it as a product's epilogue).
void quick_gelu(float* v, size_t n);

}  // namespace clip
