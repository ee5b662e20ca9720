// Where the last laid-out view put its tiles. The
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

}  // namespace views
