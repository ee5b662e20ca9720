/*
 * Computes a transformer encoder over row-major matrices of floats, with the matrix products left
 * to BLAS. Loading reads each layer's tensors by name from a WeightFile and joins the three
 * attention projections into one matrix. A run updates the caller's rows in place, block by block:
 * normalise, attend, add back, normalise, apply the MLP, add back. Intermediate results live in a
 * Scratch the caller supplies, so the loaded model stays constant but concurrent runs need
 * separate ones.
 */
#include "library/clip_layers.h"

#include <cblas.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace clip {

namespace {

// QuickGELU, x·σ(1.702x), the activation of CLIP's MLPs.
constexpr float kQuickGeluScale = 1.702f;

// A very negative input makes exp overflow to infinity, and the division still yields the right
// limit: -100 becomes -0.
void quick_gelu(float* v, size_t n) {
  for (size_t i = 0; i < n; ++i) v[i] = v[i] / (1.0f + std::exp(-kQuickGeluScale * v[i]));
}

void add_rows(float* x, const float* y, size_t n) {
  for (size_t i = 0; i < n; ++i) x[i] += y[i];
}

// Softmax of a row in place over its first `limit` entries; the rest become 0.
void softmax(float* row, int limit, int length) {
  // Subtracting the largest entry keeps the exponents at 0 or below: [1000, 1000] becomes [1, 1]
  // and then [0.5, 0.5] instead of overflowing. limit must be at least 1, or the sum is 0.
  float top = -std::numeric_limits<float>::infinity();
  for (int j = 0; j < limit; ++j) top = std::max(top, row[j]);
  float sum = 0;
  for (int j = 0; j < limit; ++j) {
    row[j] = std::exp(row[j] - top);
    sum += row[j];
  }
  float scale = 1.0f / sum;
  for (int j = 0; j < limit; ++j) row[j] *= scale;
  std::fill(row + limit, row + length, 0.0f);
}

// Never shrinks, so a buffer may be longer than needed and hold values of an earlier run; users
// must write before they read.
void grow(std::vector<float>& buffer, size_t size) {
  if (buffer.size() < size) buffer.resize(size);
}

util::Result<Linear> load_linear(const WeightFile& file, const std::string& prefix, uint32_t in,
                                 uint32_t out, bool bias) {
  Linear linear;
  linear.in = static_cast<int>(in);
  linear.out = static_cast<int>(out);
  VL_ASSIGN_OR_RETURN(linear.weight, file.read(prefix + ".weight", {out, in}));
  if (bias) {
    VL_ASSIGN_OR_RETURN(linear.bias, file.read(prefix + ".bias", {out}));
  }
  return linear;
}

// The q, k and v projections read one after another into one [3 width, width] layer, so
// that a single matrix product makes all three.
util::Result<Linear> load_qkv(const WeightFile& file, const std::string& prefix, uint32_t width) {
  Linear linear;
  linear.in = static_cast<int>(width);
  linear.out = 3 * linear.in;
  auto square = static_cast<size_t>(width) * width;
  linear.weight.resize(3 * square);
  linear.bias.resize(3 * static_cast<size_t>(width));
  const uint64_t weight_shape[] = {width, width};
  const uint64_t bias_shape[] = {width};
  const char* names[] = {"q_proj", "k_proj", "v_proj"};
  for (size_t i = 0; i < 3; ++i) {
    std::string name = fmt::format("{}.{}", prefix, names[i]);
    // The blocks follow each other as q, k, v: at width 512 they start at 0, 262,144 and 524,288.
    // Transformer::run relies on this order to find the parts of an output row.
    VL_TRY(file.read_into(name + ".weight", weight_shape,
                          std::span<float>(linear.weight).subspan(i * square, square)));
    VL_TRY(file.read_into(name + ".bias", bias_shape,
                          std::span<float>(linear.bias).subspan(i * width, width)));
  }
  return linear;
}

}  // namespace

void LayerNorm::apply(const float* in, float* out, int rows) const {
  const size_t width = weight.size();
  for (int r = 0; r < rows; ++r) {
    const float* x = in + r * width;
    float* y = out + r * width;
    float mean = 0;
    for (size_t i = 0; i < width; ++i) mean += x[i];
    mean /= static_cast<float>(width);
    float var = 0;
    for (size_t i = 0; i < width; ++i) var += (x[i] - mean) * (x[i] - mean);
    // Divides by the width, not by one less; eps keeps the root above zero for a row of equal
    // values.
    var /= static_cast<float>(width);
    float inv = 1.0f / std::sqrt(var + eps);
    for (size_t i = 0; i < width; ++i) y[i] = (x[i] - mean) * inv * weight[i] + bias[i];
  }
}

// Each output row starts as the bias, or as zeros, and the products add onto it because their
// factor for the old contents is 1. y must not overlap x.
void Linear::apply(const float* x, int rows, float* y) const {
  const bool has_bias = !bias.empty();
  for (int r = 0; r < rows; ++r) {
    float* row = y + static_cast<size_t>(r) * out;
    if (has_bias)
      std::copy(bias.begin(), bias.end(), row);
    else
      std::fill(row, row + out, 0.0f);
  }
  // A single row needs just a matrix-vector product; several rows are multiplied by the transposed
  // [out, in] weight, giving [rows, out].
  if (rows == 1) {
    cblas_sgemv(CblasRowMajor, CblasNoTrans, out, in, 1.0f, weight.data(), in, x, 1, 1.0f, y, 1);
  } else {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, out, in, 1.0f, x, in,
                weight.data(), in, 1.0f, y, out);
  }
}

util::Result<LayerNorm> load_layer_norm(const WeightFile& file, const std::string& prefix,
                                        uint32_t width) {
  LayerNorm norm;
  VL_ASSIGN_OR_RETURN(norm.weight, file.read(prefix + ".weight", {width}));
  VL_ASSIGN_OR_RETURN(norm.bias, file.read(prefix + ".bias", {width}));
  return norm;
}

util::Result<Transformer> Transformer::load(const WeightFile& file, const std::string& prefix,
                                            const clip_dims::Tower& config) {
  Transformer t;
  t.width_ = static_cast<int>(config.hidden_size);
  t.heads_ = static_cast<int>(config.num_attention_heads);
  t.intermediate_ = static_cast<int>(config.intermediate_size);
  t.blocks_.reserve(config.num_hidden_layers);
  const uint32_t w = config.hidden_size;
  for (uint32_t i = 0; i < config.num_hidden_layers; ++i) {
    std::string layer = fmt::format("{}.layers.{}", prefix, i);
    Block block;
    VL_ASSIGN_OR_RETURN(block.ln1, load_layer_norm(file, layer + ".layer_norm1", w));
    VL_ASSIGN_OR_RETURN(block.ln2, load_layer_norm(file, layer + ".layer_norm2", w));
    VL_ASSIGN_OR_RETURN(block.qkv, load_qkv(file, layer + ".self_attn", w));
    VL_ASSIGN_OR_RETURN(block.out_proj, load_linear(file, layer + ".self_attn.out_proj", w, w, true));
    VL_ASSIGN_OR_RETURN(block.fc1, load_linear(file, layer + ".mlp.fc1", w, config.intermediate_size, true));
    VL_ASSIGN_OR_RETURN(block.fc2, load_linear(file, layer + ".mlp.fc2", config.intermediate_size, w, true));
    t.blocks_.push_back(std::move(block));
  }
  return t;
}

// Only row keep ends up with the final result; the other rows still hold the last block's input.
// keep must lie in 0 to rows - 1, and the width must be a multiple of the head count so that the
// heads fill a whole row.
void Transformer::run(float* x, int rows, bool causal, int keep, Scratch& s) const {
  const int w = width_;
  const int head = w / heads_;
  const float scale = 1.0f / std::sqrt(static_cast<float>(head));
  const auto n = static_cast<size_t>(rows);
  grow(s.normed, n * w);
  grow(s.qkv, n * 3 * w);
  grow(s.attn, n * w);
  grow(s.scores, n * n);
  grow(s.hidden, n * intermediate_);
  grow(s.proj, n * w);

  for (size_t b = 0; b < blocks_.size(); ++b) {
    const Block& block = blocks_[b];
    // The last block needs the keys and values of every row but the rest only for `keep`.
    const bool last = b + 1 == blocks_.size();
    const int first = last ? keep : 0;
    const int count = last ? 1 : rows;
    float* xs = x + static_cast<size_t>(first) * w;

    block.ln1.apply(x, s.normed.data(), rows);
    block.qkv.apply(s.normed.data(), rows, s.qkv.data());
    const int stride = 3 * w;
    for (int h = 0; h < heads_; ++h) {
      // Each head reads its columns in place: a stride of 3 w leads from one row's q, k or v to
      // the next row's.
      const float* q = s.qkv.data() + static_cast<size_t>(first) * stride + h * head;
      const float* k = s.qkv.data() + w + h * head;
      const float* v = s.qkv.data() + 2 * w + h * head;
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, count, rows, head, scale, q, stride, k,
                  stride, 0.0f, s.scores.data(), rows);
      // A causal row sees itself and the rows before it: with keep at 5, the single row of the
      // last block gets a limit of 6.
      for (int r = 0; r < count; ++r)
        softmax(s.scores.data() + static_cast<size_t>(r) * rows, causal ? first + r + 1 : rows,
                rows);
      // Heads write side by side into rows of width w: with 512 columns and 8 heads, head 2 fills
      // columns 128 to 191.
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, count, head, rows, 1.0f,
                  s.scores.data(), rows, v, stride, 0.0f, s.attn.data() + h * head, w);
    }
    block.out_proj.apply(s.attn.data(), count, s.proj.data());
    add_rows(xs, s.proj.data(), static_cast<size_t>(count) * w);

    // Reads the rows with the attention result already added, so it must come after add_rows.
    block.ln2.apply(xs, s.normed.data(), count);
    block.fc1.apply(s.normed.data(), count, s.hidden.data());
    quick_gelu(s.hidden.data(), static_cast<size_t>(count) * intermediate_);
    block.fc2.apply(s.hidden.data(), count, s.proj.data());
    add_rows(xs, s.proj.data(), static_cast<size_t>(count) * w);
  }
}

void normalise(std::vector<float>& v) {
  float sum = 0;
  for (float e : v) sum += e * e;
  // The negated test also returns on a NaN sum, and a zero vector stays zero instead of becoming
  // NaN. [3, 4] has the sum 25 and becomes [0.6, 0.8].
  if (!(sum > 0)) return;
  float norm = std::sqrt(sum);
  for (float& e : v) e /= norm;
}

}  // namespace clip
