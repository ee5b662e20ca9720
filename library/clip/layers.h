// The pieces both towers of the image-text model are built from: layer norms, linear layers
// (on the kernels of clip/kernels.h, or on the system's BLAS where the processor has none), and the
// pre-LayerNorm transformer blocks (attention, QuickGELU MLP). Activations are row-major float
// matrices, one row per token; the layers own their weights. The work of each step is split
// between the threads of a `Team`.
#pragma once

#include <string>
#include <vector>

#include "library/clip/dims.h"
#include "library/clip/kernels.h"
#include "library/clip/team.h"
#include "library/clip/weights.h"
#include "library/util/error.h"

namespace clip {

// The layer norms' epsilon in every CLIP model.
inline constexpr float kLayerNormEps = 1e-5f;

struct LayerNorm {
  std::vector<float> weight;
  std::vector<float> bias;
  float eps = kLayerNormEps;
  Kernel kernel = Kernel::kPlain;

  // out[r] = normalised in[r] × weight + bias for `rows` rows of weight.size() floats;
  // `out` may be `in`. On the calling thread: a few rows take less than a hand-over.
  void apply(const float* in, float* out, int rows) const;
};

// y = x Wᵀ + b, read with W [out, in] as in the weights file, then packed for `kernel`.
struct Linear {
  int in = 0;
  int out = 0;
  Kernel kernel = Kernel::kPlain;
  // kPlain: out × in. Otherwise ⌈out / kPanelWidth⌉ panels of in × kPanelWidth (see
  // clip/kernels.h), the columns past `out` zero.
  std::vector<float> weight;
  std::vector<float> bias;  // out (padded to whole panels when packed), or empty for none

  // Repacks `weight` (out × in) and `bias` for the kernel in use (`clip::kernel()`); the
  // unpacked copy is released.
  void pack();

  // y = x Wᵀ + b by `epilogue` (y += … for kAdd, QuickGELU applied for kQuickGelu): `x` is
  // rows × in, `y` rows × out (not overlapping `x`).
  void apply(const float* x, int rows, float* y, Epilogue epilogue, Team& team) const;
};

// One thread's working memory for attention heads.
struct HeadScratch {
  std::vector<float> keys;    // head × rows (padded), scaled, transposed
  std::vector<float> values;  // rows × head (padded)
  std::vector<float> scores;  // rows × rows (padded)
};

// Working memory of one run, grown on demand and kept between runs of a tower.
struct Scratch {
  std::vector<float> normed;  // rows × width
  std::vector<float> qkv;     // rows × 3 width
  std::vector<float> attn;    // rows × width
  std::vector<float> hidden;  // rows × intermediate
  std::vector<HeadScratch> heads;  // one per thread of the team
};

// One pre-LayerNorm block: x += attn(ln1(x)); x += fc2(quick_gelu(fc1(ln2(x)))).
struct Block {
  LayerNorm ln1;
  LayerNorm ln2;
  Linear qkv;  // q, k and v projections stacked: 3 width × width
  Linear out_proj;
  Linear fc1;
  Linear fc2;
};

class Transformer {
 public:
  // Reads the blocks "{prefix}.layers.{i}" of a tower with `config`'s sizes.
  static util::Result<Transformer> load(const WeightFile& file, const std::string& prefix,
                                        const clip_dims::Tower& config);

  // Runs every block over `x` (rows × width, in place). With `causal`, a row attends only to
  // itself and earlier rows. Only row `keep` is complete afterwards: the last block computes
  // the others only as far as that row's attention needs them.
  void run(float* x, int rows, bool causal, int keep, Scratch& scratch, Team& team) const;

  int width() const { return width_; }

 private:
  int width_ = 0;
  int heads_ = 0;
  int intermediate_ = 0;
  Kernel kernel_ = Kernel::kPlain;
  std::vector<Block> blocks_;
};

// Reads a layer norm "{prefix}.weight"/"{prefix}.bias" of `width` floats.
util::Result<LayerNorm> load_layer_norm(const WeightFile& file, const std::string& prefix,
                                        uint32_t width);

// Scales `v` to unit length in place (sum of squares in float, in index order); a vector whose
// sum is 0 or not a number is left as it is.
void normalise(std::vector<float>& v);

}  // namespace clip
