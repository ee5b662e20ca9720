/*
 * Builds an image encoder from named tensors in a weights file, then turns pictures into
 * embeddings. The sizes and weights fixed by load are what encode relies on. Each picture is cut
 * into patch rows in patches_, which are projected into x_ behind a leading class row. The
 * normalisation and transformer steps then rewrite x_ in place, and its first row alone is
 * projected to the result.
 */
#include "library/clip/image.h"

#include <fmt/format.h>

#include <algorithm>

namespace clip {

namespace {
// Pictures are RGB.
constexpr uint32_t kChannels = 3;
}  // namespace

util::Result<ImageEncoder> ImageEncoder::load(const WeightFile& file, const clip_dims::Dims& config) {
  const clip_dims::Vision& c = config.vision;
  if (c.num_channels != kChannels)
    return util::Error(fmt::format("the image encoder takes {} colour channels, not {}", kChannels,
                                   c.num_channels));
  ImageEncoder e;
  e.width_ = static_cast<int>(c.hidden_size);
  e.image_size_ = static_cast<int>(c.image_size);
  e.patch_size_ = static_cast<int>(c.patch_size);
  e.projection_dim_ = static_cast<int>(config.projection_dim);
  e.patch_embedding_.in = static_cast<int>(kChannels * c.patch_size * c.patch_size);
  e.patch_embedding_.out = e.width_;
  // read_into fills a buffer the caller has sized. The four-dimensional tensor has the same number
  // of values as this matrix: with patch size 32, each output row has 3 × 32 × 32 = 3072 weights.
  e.patch_embedding_.weight.resize(static_cast<size_t>(e.width_) * e.patch_embedding_.in);
  const uint64_t patch_shape[] = {c.hidden_size, kChannels, c.patch_size, c.patch_size};
  VL_TRY(file.read_into("vision_model.embeddings.patch_embedding.weight", patch_shape,
                        e.patch_embedding_.weight));
  e.patch_embedding_.pack();
  VL_ASSIGN_OR_RETURN(e.class_embedding_,
                      file.read("vision_model.embeddings.class_embedding", {c.hidden_size}));
  VL_ASSIGN_OR_RETURN(e.position_embedding_, file.read("vision_model.embeddings.position_embedding.weight",
                                                       {c.positions(), c.hidden_size}));
  // The tensor is spelt "pre_layrnorm" in the published weights.
  VL_ASSIGN_OR_RETURN(e.pre_norm_,
                      load_layer_norm(file, "vision_model.pre_layrnorm", c.hidden_size));
  VL_ASSIGN_OR_RETURN(e.transformer_, Transformer::load(file, "vision_model.encoder", c));
  VL_ASSIGN_OR_RETURN(e.post_norm_,
                      load_layer_norm(file, "vision_model.post_layernorm", c.hidden_size));
  e.projection_.in = e.width_;
  e.projection_.out = e.projection_dim_;
  VL_ASSIGN_OR_RETURN(e.projection_.weight, file.read("visual_projection.weight",
                                                      {config.projection_dim, c.hidden_size}));
  e.projection_.pack();
  return e;
}

util::Result<std::vector<float>> ImageEncoder::encode(const Pixels& pixels, Team& team) {
  const int side = image_size_;
  const int patch = patch_size_;
  const int width = width_;
  // Besides rejecting the wrong picture, this keeps the source pointers below inside pixels.data
  // and the row count in step with the position embeddings.
  if (pixels.side != side || pixels.data.size() != 3 * static_cast<size_t>(side) * side)
    return util::Error(fmt::format("the image encoder takes pictures of {0} × {0} pixels", side));

  // Each patch as one row of (channel, y, x) values, the order of the patch weights, so that
  // the patch convolution is one matrix product.
  const int grid = side / patch;
  // Side 224 with patch 32 gives a 7 × 7 grid, so 49 patches.
  const int patches = grid * grid;
  const int row_length = patch_embedding_.in;
  patches_.resize(static_cast<size_t>(patches) * row_length);
  for (int py = 0; py < grid; ++py)
    for (int px = 0; px < grid; ++px) {
      float* row = patches_.data() + static_cast<size_t>(py * grid + px) * row_length;
      for (int c = 0; c < static_cast<int>(kChannels); ++c)
        for (int y = 0; y < patch; ++y) {
          // The colour planes lie one after the other. With side 224 and patch 32, c=1, py=2, y=5,
          // px=3 starts at (224 + 64 + 5) × 224 + 96 = 65728.
          const float* src = &pixels.data[(static_cast<size_t>(c) * side + py * patch + y) * side +
                                          px * patch];
          std::copy(src, src + patch, row + (c * patch + y) * patch);
        }
    }

  const int rows = patches + 1;
  x_.resize(static_cast<size_t>(rows) * width);
  std::copy(class_embedding_.begin(), class_embedding_.end(), x_.begin());
  // Patch rows start one width in, because row 0 holds the class embedding.
  patch_embedding_.apply(patches_.data(), patches, x_.data() + width, Epilogue::kStore, team);
  for (size_t i = 0; i < x_.size(); ++i) x_[i] += position_embedding_[i];
  pre_norm_.apply(x_.data(), x_.data(), rows);
  transformer_.run(x_.data(), rows, /*causal=*/false, /*keep=*/0, scratch_, team);

  // One row is enough from here on: the class row has already taken in the patches through the
  // transformer.
  post_norm_.apply(x_.data(), x_.data(), 1);
  std::vector<float> embedding(static_cast<size_t>(projection_dim_));
  projection_.apply(x_.data(), 1, embedding.data(), Epilogue::kStore, team);
  normalise(embedding);
  return embedding;
}

}  // namespace clip
