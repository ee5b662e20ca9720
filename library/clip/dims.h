// The image-text model's dimensions, read from its config.json, and the tensors its two
// encoders need with their shapes (the usual public names of a CLIP model's towers).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/util/error.h"

namespace clip_safetensors {
struct Header;
}  // namespace clip_safetensors

namespace clip_dims {

// One transformer tower. Every figure is positive.
struct Tower {
  uint32_t hidden_size = 0;
  uint32_t intermediate_size = 0;
  uint32_t num_hidden_layers = 0;
  uint32_t num_attention_heads = 0;
};

struct Text : Tower {
  uint32_t vocab_size = 0;
  uint32_t max_position_embeddings = 0;  // the context length, 77 for CLIP
};

struct Vision : Tower {
  uint32_t image_size = 0;  // pixels on a side
  uint32_t patch_size = 0;  // pixels on a side
  uint32_t num_channels = 0;
  // Patches on a side, squared, plus the class token.
  uint32_t positions() const;
};

struct Dims {
  Text text;
  Vision vision;
  uint32_t projection_dim = 0;  // the length of an embedding, 512 for CLIP ViT-B/32
};

// Reads config.json: a JSON object with "text_config" and "vision_config" objects and
// "projection_dim". A figure left out takes the usual CLIP ViT-B/32 value (text 512 wide,
// 2048 inner, 12 layers, 8 heads, vocabulary 49408, context 77; vision 768 wide, 3072 inner,
// 12 layers, 12 heads, 224-pixel pictures in 32-pixel patches, 3 channels; projection 512).
// Fails on bad JSON, a figure that is not a positive integer up to 1048576, widths that the
// heads do not divide, or a picture size that the patch size does not divide.
util::Result<Dims> read(std::string_view json);

// A tensor the encoders read: its name and shape (outermost dimension first).
struct TensorSpec {
  std::string name;
  std::vector<uint64_t> shape;
};

// Every tensor the text and vision encoders and both projections need, in a fixed order:
// text_model.embeddings.{token,position}_embedding.weight, per text layer i
// text_model.encoder.layers.{i}.self_attn.{q,k,v,out}_proj.{weight,bias},
// .layer_norm1/.layer_norm2.{weight,bias}, .mlp.fc1/.mlp.fc2.{weight,bias},
// text_model.final_layer_norm.{weight,bias}, text_projection.weight [projection, text width],
// vision_model.embeddings.{class_embedding, patch_embedding.weight, position_embedding.weight},
// vision_model.pre_layrnorm.{weight,bias}, the vision layers named as the text ones,
// vision_model.post_layernorm.{weight,bias}, visual_projection.weight [projection, vision width].
// Linear weights are [out, in]; the patch embedding is [width, channels, patch, patch].
std::vector<TensorSpec> required_tensors(const Dims& config);

// Checks that the header holds every required tensor with its shape, stored as F32 or F16.
// The error names the first tensor that is missing or wrong.
util::Status check_tensors(const clip_safetensors::Header& header, const Dims& config);

}  // namespace clip_dims
