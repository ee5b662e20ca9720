// Where the last laid-out view put its tiles: one rectangle per shown item, read by keyboard
// moves, the preview morph and picture eviction. Logical pixels in the content coordinates of
// the scrolling container (or of the canvas board).
#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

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

// A view's laid-out tiles in layout order: each item's id with its tile. The ids are views into
// `keep` (the id list or the snapshot they were taken from), which the entries hold, so that
// laying out a large library copies no id.
struct Spots : std::vector<std::pair<std::string_view, Spot>> {
  using std::vector<std::pair<std::string_view, Spot>>::vector;
  std::shared_ptr<const void> keep;
};

}  // namespace views
