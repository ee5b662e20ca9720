// Where the last laid-out view put its tiles: one rectangle per shown item, read by keyboard
// moves, the preview morph and picture eviction. Logical pixels in the content coordinates of
// the scrolling container (or of the canvas board).
#pragma once

#include "kit/geometry.h"

namespace views {

// One laid-out tile.
struct Spot {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  float right() const { return x + width; }
  float bottom() const { return y + height; }
  kit::Bounds bounds() const { return kit::Bounds{{x, y}, {width, height}}; }
  bool operator==(const Spot&) const = default;
};

}  // namespace views
