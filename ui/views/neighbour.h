// Keyboard navigation between laid-out tiles: which rectangle an arrow key moves to from the
// current one. Rectangles are logical pixels in one view's content coordinates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/views/spot.h"

namespace views {

// The four arrow directions.
enum class Direction : uint8_t { Left, Right, Up, Down };

// The index of the tile an arrow in `direction` moves to from the tile at `current`: the
// nearest one beyond it in that direction, a sideways miss counting twice; ties go to the
// better aligned tile, then to the earlier one. Nothing when `current` is out of range or no
// tile lies that way.
std::optional<size_t> neighbour(const std::vector<std::pair<std::string_view, Spot>>& spots,
                                size_t current, Direction direction);

}  // namespace views
