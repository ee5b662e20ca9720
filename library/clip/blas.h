// The model's matrix products through the system's BLAS, for processors with neither AVX2 nor
// AVX-512: libblas.so.3, whichever implementation the system has installed under that name
// (OpenBLAS, BLIS, ATLAS or the reference one; Debian chooses among them by its alternatives).
// The library is loaded on the first product rather than with the program: loading OpenBLAS
// starts its threads, which spin for a while and take processor time from every start, although
// the model on most processors never calls it. Row-major float matrices; nothing is kept.
#pragma once

namespace clip::blas {

// y[out] += weight[out × in] · x[in]
void add_product(int out, int in, const float* weight, const float* x, float* y);

// y[rows × out] += x[rows × in] · weight[out × in]ᵀ
void add_products(int rows, int out, int in, const float* x, const float* weight, float* y);

}  // namespace clip::blas
