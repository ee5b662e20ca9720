// The image-text model's dimensions, read from the `config.json` beside its weights (the usual
// CLIP layout: "text_config", "vision_config" and "projection_dim"), so that the same code runs
// the full model and small test models.
#pragma once

#include <filesystem>
#include <string_view>

#include "library/util/error.h"

namespace clip {

// One transformer tower. Sizes are counts of floats or of layers.
struct TowerConfig {
  int hidden = 0;        // width of a token's vector
  int layers = 0;        // encoder blocks
  int heads = 0;         // attention heads; divides `hidden`
  int intermediate = 0;  // width of the blocks' MLP
  float layer_norm_eps = 1e-5f;
};

struct TextConfig : TowerConfig {
  int vocab = 0;    // rows of the token table; ids run from 0 to vocab - 1
  int context = 0;  // positions: the most ids one query may have (77 for CLIP)
};

struct VisionConfig : TowerConfig {
  int image_size = 0;  // side of the square input picture, in pixels
  int patch_size = 0;  // side of one patch, in pixels; divides `image_size`
};

struct Config {
  TextConfig text;
  VisionConfig vision;
  int projection_dim = 0;  // length of an embedding
};

// The config from the text of a `config.json`; an error names the first missing or
// implausible value.
util::Result<Config> parse_config(std::string_view json);

// The config file read and parsed; errors read "reading {path}" over the cause.
util::Result<Config> read_config(const std::filesystem::path& file);

}  // namespace clip
