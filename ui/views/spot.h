// Where the last laid-out view put its tiles, and the tiles' glides between layouts. The
// library window keeps them for keyboard moves, the preview morph and picture eviction.
// Sizes are logical pixels in the content's coordinates.
#pragma once

#include "kit/geometry.h"

namespace views {

// One laid-out tile: its top-left corner and its size.
struct Spot {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool operator==(const Spot&) const = default;
};

// The glides of the tiles from their last places to their new ones; empty while nothing moves.
struct GridMotion {
  bool operator==(const GridMotion&) const = default;
};

}  // namespace views
