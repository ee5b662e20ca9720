// The canvas board's arithmetic: where each tile of a route sits (saved, live or default
// places), the board's bounds, the tiles a drag moves and the positions it saves, the zoom that
// fits the board into its viewport and the zoom label. Pure functions; sizes are board units
// (logical pixels at zoom 1) unless a name says screen.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/geometry.h"
#include "library/records.h"
#include "ui/views/canvas_state.h"

namespace canvas {

// A tile's width at scale 1, and the scale limits of saved tiles.
inline constexpr float kTileWidth = 220;
inline constexpr float kMinScale = 0.2f;
inline constexpr float kMaxScale = 6.0f;
// Room around the tiles on each side of the board's content, in screen pixels.
inline constexpr float kMargin = 56;
// Extra content below the tiles (clear of the tool bar), screen pixels.
inline constexpr float kExtraBelow = 140;
// The default layout: columns, column stride, gap under a tile, and the space between the saved
// tiles and the first default row.
inline constexpr int kDefaultColumns = 5;
inline constexpr float kColumnStride = kTileWidth + 28;
inline constexpr float kDefaultGap = 28;
inline constexpr float kDefaultTopGap = 56;
// A drag moves once the pointer has travelled more than this (|dx| + |dy|, board units).
inline constexpr float kDragThreshold = 3;
// Zoom to fit: its limits and the room it leaves beside and above and below the board.
inline constexpr float kFitMinZoom = 0.2f;
inline constexpr float kFitMaxZoom = 1.5f;
inline constexpr float kFitRoomX = 112;
inline constexpr float kFitRoomY = 232;

// The card height of an item at a tile width.
using HeightOf = std::function<float(const records::Item&, float width)>;
using Positions = std::vector<std::pair<std::string, records::CanvasPos>>;

// 220 × the scale clamped into [0.2, 6].
float tile_width(float scale);

// The board of `items` (in library order): a live position wins over a stored one; tiles with
// neither are laid out in jittered columns below the placed ones. Sorted by z, stable.
std::vector<Placed> layout(const std::vector<records::ItemPtr>& items, const records::Board* stored,
                           const std::unordered_map<std::string, records::CanvasPos>& live,
                           const HeightOf& height_of);

// The smallest x and y of a layout and its width and height; all zero when it is empty.
struct Extent {
  float min_x = 0;
  float min_y = 0;
  float width = 0;
  float height = 0;
};
Extent extent_of(const std::vector<Placed>& placed);

// A tile's rectangle in the board's content at `zoom`, screen pixels.
kit::Bounds tile_rect(const Placed& tile, const Extent& extent, float zoom);
// The content box's size: the zoomed board with its margins, at least the viewport.
kit::Size content_size(const Extent& extent, float zoom, kit::Size viewport);

// The placed tiles whose ids are in `group`, in board order, with their positions now.
Positions drag_group(const std::vector<Placed>& placed, const std::set<std::string>& group);

// The highest z stored on a board; 0 for a board without positions.
int64_t max_z(const records::Board* stored);
// What a finished drag saves: each dragged entry that has a live position, at that place with
// z = top + 1 + its index among all the dragged entries.
records::CanvasPos moved_position(const records::CanvasPos& live, int64_t top, size_t index);
Positions moved_positions(const BoardDrag& drag,
                          const std::unordered_map<std::string, records::CanvasPos>& live,
                          int64_t top);

// The zoom that shows the whole board in the viewport, in [0.2, 1.5].
float fit_zoom(const Extent& extent, kit::Size viewport);
// The zoom as the tool bar shows it: "100%", "83%".
std::string zoom_label(float zoom);

}  // namespace canvas
