// Where the workspace's tiles show in the window: scrolling one into view with a glide, and a
// tile's rectangle in window coordinates (where the preview's morph starts and ends). Reads the
// body's spots of the last layout and the workspace's scroll handle; sizes are logical pixels.
#pragma once

#include <optional>
#include <string>

#include "kit/app.h"
#include "kit/geometry.h"
#include "ui/shell/shell.h"
#include "ui/views/spot.h"

namespace views {

// Where an item's tile shows in the window (the start of the preview's morph): the rectangle
// in window coordinates, its corner radius and its opacity.
struct TileRect {
  kit::Bounds rect;
  float radius = 0;
  float opacity = 1;
  bool operator==(const TileRect&) const = default;
};

// Scrolls the workspace (the board when the board laid the tiles out) so that the tile at
// `spot` shows with 24 px around it: a glide with animations on, a jump otherwise.
void scroll_into_view(shell::Shell& shell, const Spot& spot, shell::Shell::Cx& cx);

// The item's tile in window coordinates, when it has one in the last layout and it overlaps
// the workspace's viewport; none on the canvas board.
std::optional<TileRect> tile_rect(const shell::Shell& shell, const std::string& id,
                                  const kit::App& app);

}  // namespace views
