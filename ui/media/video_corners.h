// The video stage's corner masks: the native frame does not follow the stage's rounded clip, so
// each corner outside the rounding is painted in the colour the backdrop has there under the
// stage's shadows. Logical pixels.
#pragma once

#include <vector>

#include "kit/color.h"
#include "kit/element.h"
#include "kit/geometry.h"

namespace playback {

// The error function (Abramowitz and Stegun 7.1.26).
float erf_approx(float x);

// The backdrop's colour at `point` under the (outer) shadows of a box at `box`; inset shadows
// (none here) would be skipped. Keeps the backdrop's alpha.
kit::Hsla shadow_shading(kit::Hsla backdrop, const kit::Bounds& box,
                         const std::vector<kit::BoxShadow>& shadows, kit::Point point);

// A layer over the whole stage that paints its four outer corners (rounded with `radius`).
kit::Element corner_masks(kit::Hsla backdrop, std::vector<kit::BoxShadow> shadows, float radius);

}  // namespace playback
