// Filling what lies outside a box's rounded corner: a video frame painted by `video_surface`
// has square corners, and these fills hide them in the colour behind the box. Logical pixels.
#pragma once

#include "kit/color.h"
#include "kit/geometry.h"

namespace kit {

class Painter;

enum class BoxCorner { TopLeft, TopRight, BottomRight, BottomLeft };

// Fills the region between the box's square corner, taken `outset` px outside the box, and the
// box's corner rounded with `radius`.
void fill_outside_corner(Painter& painter, const Bounds& box, BoxCorner corner, float radius,
                         float outset, const Hsla& color);

}  // namespace kit
