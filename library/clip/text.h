// The image-text model's text tower: framed token ids to a text embedding. Built from the
// weights file once, then run any number of times on one thread at a time (it keeps its
// working memory between runs).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "library/clip/dims.h"
#include "library/clip/layers.h"
#include "library/clip/weights.h"
#include "library/util/error.h"

namespace clip {

class TextEncoder {
 public:
  // Reads the "text_model.*" tensors and "text_projection.weight" with `config`'s sizes.
  static util::Result<TextEncoder> load(const WeightFile& file, const clip_dims::Dims& config);

  // The unit-length embedding (projection_dim floats) of framed ids: the start id, the query's
  // ids, the end id, then zeros, at most `context` of them. The query is pooled at the end
  // token, the first position of the highest id; the causal mask means only the slots up to
  // it are run, on the threads of `team`. An id outside the vocabulary is an error.
  util::Result<std::vector<float>> encode(std::span<const int32_t> ids, Team& team);

 private:
  int width_ = 0;
  int vocab_ = 0;
  int context_ = 0;
  int projection_dim_ = 0;
  std::vector<float> token_embedding_;     // vocab × hidden
  std::vector<float> position_embedding_;  // context × hidden
  Transformer transformer_;
  LayerNorm final_norm_;
  Linear projection_;  // projection_dim × hidden, no bias
  Scratch scratch_;
  std::vector<float> x_;
};

}  // namespace clip
