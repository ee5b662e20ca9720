// Where the last laid-out view put its tiles, and the tiles' glides between layouts. The
// library window keeps them for keyboard moves, the preview morph and picture eviction.
// Sizes are logical pixels in the content's coordinates.
#pragma once

#include "kit/geometry.h"

namespace views {

// One laid-out tile.
struct Spot {
  kit::Bounds bounds;
  bool operator==(const Spot&) const = default;
};

// The glides of the tiles from their last places to their new ones; empty while nothing moves.
struct GridMotion {
  bool operator==(const GridMotion&) const = default;
};

}  // namespace views
