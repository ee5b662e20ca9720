/*
 * Adds matrix products onto the caller's output through function pointers resolved with dlopen.
 * Both entry points ask products() for their pointer and run plain loops when it is null; the
 * matrix fallback goes row by row through add_product, which asks again for its own pointer.
 */
#include "library/clip/blas.h"

#include <cblas.h>
#include <dlfcn.h>
#include <spdlog/spdlog.h>

#include <cstddef>
#include <mutex>

#include "library/util/sonames.h"

namespace clip::blas {

namespace {

constexpr const char* kLibrary = util::soname::kBlas;

using Gemv = decltype(&cblas_sgemv);
using Gemm = decltype(&cblas_sgemm);

// Set together or not at all: a library with only one of the two functions leaves both null.
struct Products {
  Gemv gemv = nullptr;
  Gemm gemm = nullptr;
};

// Loaded once and kept for the rest of the run. Without the library (or its functions) the
// products are summed here, slowly but with the same results.
const Products& products() {
  static Products loaded;
  static std::once_flag once;
  // A failed load is final as well: it is logged once and not tried again.
  std::call_once(once, [] {
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      spdlog::warn("search by meaning: {} could not be loaded ({}); products run slowly",
                   kLibrary, dlerror());
      return;
    }
    auto gemv = reinterpret_cast<Gemv>(dlsym(library, "cblas_sgemv"));
    auto gemm = reinterpret_cast<Gemm>(dlsym(library, "cblas_sgemm"));
    if (!gemv || !gemm) {
      spdlog::warn("search by meaning: {} lacks its products; they run slowly", kLibrary);
      return;
    }
    loaded = {gemv, gemm};
  });
  return loaded;
}

float dot(int n, const float* a, const float* b) {
  float sum = 0;
  for (int i = 0; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

}  // namespace

void add_product(int out, int in, const float* weight, const float* x, float* y) {
  if (const Gemv gemv = products().gemv) {
    // The second 1.0f scales the old y, so the product is added; 0 would overwrite it.
    gemv(CblasRowMajor, CblasNoTrans, out, in, 1.0f, weight, in, x, 1, 1.0f, y, 1);
    return;
  }
  // Widened before multiplying, so a large weight's offset does not overflow int.
  for (int o = 0; o < out; ++o) y[o] += dot(in, weight + static_cast<size_t>(o) * in, x);
}

void add_products(int rows, int out, int in, const float* x, const float* weight, float* y) {
  if (const Gemm gemm = products().gemm) {
    gemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, out, in, 1.0f, x, in, weight, in, 1.0f, y,
         out);
    return;
  }
  for (int r = 0; r < rows; ++r) {
    add_product(out, in, weight, x + static_cast<size_t>(r) * in, y + static_cast<size_t>(r) * out);
  }
}

}  // namespace clip::blas
