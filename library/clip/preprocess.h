// Pictures as the image-text model's vision tower takes them: the whole picture scaled to fit
// a square of `side` pixels keeping its aspect (bicubic), centred on a canvas of CLIP's mean
// colour, then normalised per channel with CLIP's mean and standard deviation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "library/util/error.h"

namespace clip {

// CLIP's per-channel mean and standard deviation of pixel values in 0…1 (R, G, B).
inline constexpr float kMean[3] = {0.48145466f, 0.4578275f, 0.40821073f};
inline constexpr float kStd[3] = {0.26862954f, 0.26130258f, 0.27577711f};

// A normalised picture: 3 planes (R, G, B) of side × side floats, rows top to bottom.
struct Pixels {
  int side = 0;
  std::vector<float> data;

  float at(int channel, int y, int x) const {
    return data[(static_cast<size_t>(channel) * side + y) * side + x];
  }
};

// Where the scaled picture lies on the canvas, in pixels.
struct Placement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The scaled size of a width × height picture fitted into side × side, centred (the odd
// pixel of a margin goes to the right or bottom).
Placement fit_placement(int width, int height, int side);

// 8-bit RGB pixels (width × height × 3, rows top to bottom) preprocessed.
util::Result<Pixels> preprocess_rgb(std::span<const uint8_t> rgb, int width, int height, int side);

// A picture file decoded with libvips (turned upright by its orientation tag; transparent
// parts laid over the mean colour) and preprocessed. Errors read "reading {path}" over the
// cause; pictures over the decode limit are refused.
util::Result<Pixels> preprocess_file(const std::filesystem::path& path, int side);

}  // namespace clip
