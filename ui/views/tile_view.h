// Where the workspace's tiles show in the window: scrolling one into view with a glide, and a
// tile's rectangle in window coordinates (where the preview's morph starts and ends). Reads the
// body's spots of the last layout and the workspace's scroll handle (the cards', list's and
// timeline's scroller, which the window keeps); sizes are logical pixels.
#pragma once

#include <optional>
#include <string>

#include "kit/clock.h"
#include "kit/geometry.h"
#include "kit/scroll.h"
#include "library/records.h"
#include "ui/views/body_state.h"
#include "ui/views/route.h"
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
// `spot` shows with 24 px around it: a glide from `now` with `animate`, a jump otherwise. False
// when it is in view already (nothing changed).
bool scroll_into_view(BodyState& body, kit::ScrollHandle workspace, bool animate, kit::Instant now,
                      const Spot& spot);

// The item's tile in window coordinates, when it has one in the last layout (of `route`, from
// `library`) and it overlaps the workspace's viewport; none on the canvas board.
std::optional<TileRect> tile_rect(const BodyState& body, const Route& route,
                                  const records::Library& library,
                                  const kit::ScrollHandle& workspace, const std::string& id);

}  // namespace views
