// The image-text model's vision tower: a preprocessed picture (see clip/preprocess.h) to an
// image embedding. Built from the weights file once, then run any number of times on one
// thread at a time (it keeps its working memory between runs).
#pragma once

#include <vector>

#include "library/clip/dims.h"
#include "library/clip/layers.h"
#include "library/clip/preprocess.h"
#include "library/clip/weights.h"
#include "library/util/error.h"

namespace clip {

class ImageEncoder {
 public:
  // Reads the "vision_model.*" tensors and "visual_projection.weight" with `config`'s sizes.
  static util::Result<ImageEncoder> load(const WeightFile& file, const clip_dims::Dims& config);

  // The unit-length embedding (projection_dim floats) of a picture of image_size² pixels:
  // patches, class token, pre-LayerNorm, the blocks, then the class token's row through the
  // post-LayerNorm and the projection, on the threads of `team`. A picture of another size is
  // an error.
  util::Result<std::vector<float>> encode(const Pixels& pixels, Team& team);

 private:
  int width_ = 0;
  int image_size_ = 0;
  int patch_size_ = 0;
  int projection_dim_ = 0;
  Linear patch_embedding_;  // hidden × (3 × patch²), no bias
  std::vector<float> class_embedding_;     // hidden
  std::vector<float> position_embedding_;  // (patches + 1) × hidden
  LayerNorm pre_norm_;
  Transformer transformer_;
  LayerNorm post_norm_;
  Linear projection_;  // projection_dim × hidden, no bias
  Scratch scratch_;
  std::vector<float> patches_;
  std::vector<float> x_;
};

}  // namespace clip
