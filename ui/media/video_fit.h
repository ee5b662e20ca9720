// The video stage's size: the video's aspect fitted into the space the preview gives it.
#pragma once

#include <algorithm>
#include <optional>

#include "kit/geometry.h"

namespace playback {

// The aspect without any known size: 16:9.
inline constexpr float kDefaultAspect = 1.7777778f;

// The stage for a picture of `picture` size (none: 16:9) in `width` × `height`: full height
// when the space is wider than the picture, else full width.
inline kit::Size fit_stage(std::optional<kit::Size> picture, float width, float height) {
  const float aspect = picture ? picture->width / std::max(picture->height, 1.f) : kDefaultAspect;
  if (height > 0 && width / height > aspect) return {height * aspect, height};
  return {width, width / aspect};
}

}  // namespace playback
