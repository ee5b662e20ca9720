/*
 * Loads the layers of a transformer and runs them over a matrix of token rows. Each layer notes
 * the kernel in effect when it is loaded, and linear weights are rearranged to suit it, so a later
 * change of kernel leaves loaded layers as they are. Transformer::run then takes x through the
 * attention and MLP of each block, keeping intermediate matrices in the caller's Scratch. Packed
 * linear layers split their work by output panel and attention by head, so parallel tasks write
 * separate columns of a shared output.
 */
#include "library/clip/layers.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "library/clip/blas.h"

namespace clip {

namespace {

// Rounds up to whole kernel panels.
int whole_panels(int n) {
  // With panels of 64, 77 becomes (77 + 63) / 64 * 64 = 128, while 64 stays 64.
  return (n + kPanelWidth - 1) / kPanelWidth * kPanelWidth;
}

// Only enlarges, so after a longer run a buffer can be bigger than the current one needs and still
// hold old values; its users go by computed strides, not by size().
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
  linear.pack();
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
    // Slice i covers outputs i * width up to (i + 1) * width, so a row of the product holds q,
    // then k, then v; Transformer::run relies on this order for its offsets.
    VL_TRY(file.read_into(name + ".weight", weight_shape,
                          std::span<float>(linear.weight).subspan(i * square, square)));
    VL_TRY(file.read_into(name + ".bias", bias_shape,
                          std::span<float>(linear.bias).subspan(i * width, width)));
  }
  linear.pack();
  return linear;
}

}  // namespace

void LayerNorm::apply(const float* in, float* out, int rows) const {
  const size_t width = weight.size();
  for (int r = 0; r < rows; ++r)
    layer_norm_row(kernel, in + r * width, out + r * width, weight.data(), bias.data(),
                   static_cast<int>(width), eps);
}

// Must run just once per loaded layer: it takes weight as out × in, and packing replaces that
// layout. For the plain kernel the weights stay as they are, since the BLAS path reads them
// directly.
void Linear::pack() {
  kernel = clip::kernel();
  if (kernel == Kernel::kPlain) return;
  const int panels = whole_panels(out) / kPanelWidth;
  const auto panel_size = static_cast<size_t>(in) * kPanelWidth;
  std::vector<float> panelled(panels * panel_size, 0.0f);
  for (int o = 0; o < out; ++o) {
    // Output o becomes a column of its panel, with consecutive inputs kPanelWidth floats apart.
    // For example, output 70 lands in panel 1, column 6, and its weight for input i at panel_size
    // + 64 * i + 6.
    float* column = panelled.data() + (o / kPanelWidth) * panel_size + o % kPanelWidth;
    const float* row = weight.data() + static_cast<size_t>(o) * in;
    for (int i = 0; i < in; ++i) column[static_cast<size_t>(i) * kPanelWidth] = row[i];
  }
  weight = std::move(panelled);
  // The last panel's product reads a full panel of bias even when it uses fewer outputs, so the
  // vector is extended to cover that.
  if (!bias.empty()) bias.resize(whole_panels(out), 0.0f);
}

void Linear::apply(const float* x, int rows, float* y, Epilogue epilogue, Team& team) const {
  if (kernel != Kernel::kPlain) {
    const auto panel_size = static_cast<size_t>(in) * kPanelWidth;
    // Each task makes the columns of one panel for all rows, so no two tasks write the same float
    // of y. With out = 100, panel 0 fills columns 0 to 63 and panel 1 the remaining 36.
    team.run(whole_panels(out) / kPanelWidth, [&](int panel, int) {
      const int first = panel * kPanelWidth;
      panel_product(kernel, x, in, rows, in, weight.data() + panel * panel_size, kPanelWidth,
                    bias.empty() ? nullptr : bias.data() + first, y + first, out,
                    std::min(kPanelWidth, out - first), epilogue);
    });
    return;
  }
  // The system's BLAS, on its own threads where it has them (OpenBLAS): y starts as the bias
  // (added to y for kAdd).
  const bool has_bias = !bias.empty();
  // The BLAS calls add into y, so y needs its starting value first; otherwise old buffer contents
  // would end up in a kStore or kQuickGelu result.
  for (int r = 0; r < rows; ++r) {
    float* row = y + static_cast<size_t>(r) * out;
    if (epilogue == Epilogue::kAdd) {
      if (has_bias)
        for (int o = 0; o < out; ++o) row[o] += bias[o];
    } else if (has_bias) {
      std::copy(bias.begin(), bias.end(), row);
    } else {
      std::fill(row, row + out, 0.0f);
    }
  }
  if (rows == 1) {
    blas::add_product(out, in, weight.data(), x, y);
  } else {
    blas::add_products(rows, out, in, x, weight.data(), y);
  }
  if (epilogue == Epilogue::kQuickGelu) quick_gelu(y, static_cast<size_t>(rows) * out);
}

util::Result<LayerNorm> load_layer_norm(const WeightFile& file, const std::string& prefix,
                                        uint32_t width) {
  LayerNorm norm;
  VL_ASSIGN_OR_RETURN(norm.weight, file.read(prefix + ".weight", {width}));
  VL_ASSIGN_OR_RETURN(norm.bias, file.read(prefix + ".bias", {width}));
  norm.kernel = kernel();
  return norm;
}

util::Result<Transformer> Transformer::load(const WeightFile& file, const std::string& prefix,
                                            const clip_dims::Tower& config) {
  Transformer t;
  t.width_ = static_cast<int>(config.hidden_size);
  t.heads_ = static_cast<int>(config.num_attention_heads);
  t.intermediate_ = static_cast<int>(config.intermediate_size);
  t.kernel_ = kernel();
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

// Per head, queries times transposed keys give scores, softmax turns these into weights, and
// weights times values give the head's columns of s.attn. Every step writes to the Scratch, so it
// serves one run at a time.
void Transformer::run(float* x, int rows, bool causal, int keep, Scratch& s, Team& team) const {
  const int w = width_;
  const int head = w / heads_;
  // Scaling the keys once yields scores already divided by √head; for width 512 and 8 heads, head
  // is 64 and scale 0.125.
  const float scale = 1.0f / std::sqrt(static_cast<float>(head));
  const auto n = static_cast<size_t>(rows);
  // Keys and values of a head padded to whole panels, for the kernels' full-width reads.
  const int rows_padded = whole_panels(rows);
  const int head_padded = whole_panels(head);
  grow(s.normed, n * w);
  grow(s.qkv, n * 3 * w);
  grow(s.attn, n * w);
  grow(s.hidden, n * intermediate_);
  // One entry per thread slot: the heads a thread handles reuse its entry in turn, so they need no
  // locking.
  s.heads.resize(team.size());
  for (HeadScratch& h : s.heads) {
    grow(h.keys, static_cast<size_t>(head) * rows_padded);
    grow(h.values, n * head_padded);
    grow(h.scores, n * rows_padded);
  }
  const int stride = 3 * w;

  for (size_t b = 0; b < blocks_.size(); ++b) {
    const Block& block = blocks_[b];
    // The last block needs the keys and values of every row but the rest only for `keep`.
    const bool last = b + 1 == blocks_.size();
    // With keep = 5 the last block takes its query from row 5 alone, and count = 1 shrinks scores,
    // attention output and MLP to one row. ln1, qkv, keys and values still cover all rows, because
    // row 5 attends to the others.
    const int first = last ? keep : 0;
    const int count = last ? 1 : rows;
    float* xs = x + static_cast<size_t>(first) * w;

    block.ln1.apply(x, s.normed.data(), rows);
    block.qkv.apply(s.normed.data(), rows, s.qkv.data(), Epilogue::kStore, team);
    team.run(heads_, [&](int h, int slot) {
      HeadScratch& hs = s.heads[slot];
      const float* q = s.qkv.data() + static_cast<size_t>(first) * stride + h * head;
      const float* k = s.qkv.data() + w + h * head;
      const float* v = s.qkv.data() + 2 * w + h * head;
      // Keys transposed (one row per dimension) and scaled, values in rows of whole panels.
      for (int j = 0; j < rows; ++j)
        for (int d = 0; d < head; ++d)
          hs.keys[static_cast<size_t>(d) * rows_padded + j] =
              k[static_cast<size_t>(j) * stride + d] * scale;
      for (int d = 0; d < head; ++d)
        std::fill(hs.keys.begin() + static_cast<size_t>(d) * rows_padded + rows,
                  hs.keys.begin() + static_cast<size_t>(d + 1) * rows_padded, 0.0f);
      for (int j = 0; j < rows; ++j) {
        float* row = hs.values.data() + static_cast<size_t>(j) * head_padded;
        std::copy_n(v + static_cast<size_t>(j) * stride, head, row);
        std::fill(row + head, row + head_padded, 0.0f);
      }
      for (int c = 0; c < rows; c += kPanelWidth)
        panel_product(kernel_, q, stride, count, head, hs.keys.data() + c, rows_padded, nullptr,
                      hs.scores.data() + c, rows_padded, std::min(kPanelWidth, rows - c),
                      Epilogue::kStore);
      // Row r of the scores belongs to row first + r of x, so a causal row sees first + r + 1
      // entries: in the last block with keep = 5, the limit is 6.
      for (int r = 0; r < count; ++r)
        softmax_row(kernel_, hs.scores.data() + static_cast<size_t>(r) * rows_padded,
                    causal ? first + r + 1 : rows, rows_padded);
      for (int c = 0; c < head; c += kPanelWidth)
        panel_product(kernel_, hs.scores.data(), rows_padded, count, rows, hs.values.data() + c,
                      head_padded, nullptr, s.attn.data() + h * head + c, w,
                      std::min(kPanelWidth, head - c), Epilogue::kStore);
    });
    block.out_proj.apply(s.attn.data(), count, xs, Epilogue::kAdd, team);

    block.ln2.apply(xs, s.normed.data(), count);
    block.fc1.apply(s.normed.data(), count, s.hidden.data(), Epilogue::kQuickGelu, team);
    block.fc2.apply(s.hidden.data(), count, xs, Epilogue::kAdd, team);
  }
}

void normalise(std::vector<float>& v) {
  float sum = 0;
  for (float e : v) sum += e * e;
  // Written as a negation so that NaN, for which the comparison is false, also returns here; a
  // zero vector would otherwise be divided by 0.
  if (!(sum > 0)) return;
  float norm = std::sqrt(sum);
  for (float& e : v) e /= norm;
}

}  // namespace clip
