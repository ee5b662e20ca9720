// The canvas board's arithmetic: layout, bounds, drag groups, saved positions, fit and label.
#include "ui/views/canvas_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace canvas {

// Turns a board's items and their positions into tile rectangles, a zoom and the places to save.
// The list from layout, in ascending z, is what extent_of and drag_group read. The extent then
// feeds tile_rect, content_size and fit_zoom, so it must come from the same layout as the tiles.
// When a drag ends, max_z and moved_positions turn its live places into saved ones. Nothing here
// keeps state between calls.
float tile_width(float scale) {
  return kTileWidth * std::clamp(scale, kMinScale, kMaxScale);
}

std::vector<Placed> layout(const std::vector<records::ItemPtr>& items, const records::Board* stored,
                           const std::unordered_map<std::string, records::CanvasPos>& live,
                           const HeightOf& height_of) {
  std::vector<Placed> placed;
  std::vector<const records::ItemPtr*> unplaced;
  placed.reserve(items.size());
  float bottom = -std::numeric_limits<float>::infinity();
  for (const records::ItemPtr& item : items) {
    const records::CanvasPos* pos = nullptr;
    if (auto it = live.find(item->id); it != live.end()) {
      pos = &it->second;
    } else if (stored) {
      pos = stored->find(item->id);
    }
    if (!pos) {
      unplaced.push_back(&item);
      continue;
    }
    // Only the width is clamped; the position keeps its scale as given. A scale of 10 makes a tile
    // 6 × 220 = 1320 wide, and pos.scale is still 10.
    const float w = tile_width(pos->scale);
    const float h = height_of(*item, w);
    bottom = std::max(bottom, pos->y + h);
    placed.push_back({item, *pos, w, h});
  }

  // With nothing placed, bottom is still minus infinity, so the columns start at 0 instead.
  const float top = placed.empty() ? 0 : bottom + kDefaultTopGap;
  std::array<float, kDefaultColumns> heights;
  heights.fill(top);
  for (size_t k = 0; k < unplaced.size(); ++k) {
    const records::ItemPtr& item = *unplaced[k];
    const float h = height_of(*item, kTileWidth);
    // The shortest column takes the tile, the leftmost on a tie. With no placed tiles, k = 1 goes
    // to column 1: 48 % 9 - 4 = -1 gives x = 248 - 2 = 246, and 53 % 7 = 4 gives y = 12.
    const int c =
        static_cast<int>(std::min_element(heights.begin(), heights.end()) - heights.begin());
    // An even jitter of -8..8 across and 0..18 down, fixed by the tile's index and column.
    const int64_t ki = static_cast<int64_t>(k);
    const float x = kColumnStride * static_cast<float>(c) +
                    2.0f * static_cast<float>((11 * c + 37 * ki) % 9 - 4);
    const float y = heights[c] + 3.0f * static_cast<float>((53 * ki) % 7);
    placed.push_back({item, records::CanvasPos{x, y, 1.0f, 0}, kTileWidth, h});
    heights[c] = y + h + kDefaultGap;
  }

  // Default tiles have z 0 and were appended last, so at equal z they follow the placed ones.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.pos.z < b.pos.z; });
  return placed;
}

Extent extent_of(const std::vector<Placed>& placed) {
  // Without this return the infinities below would end up in the extent.
  if (placed.empty()) return {};
  float min_x = std::numeric_limits<float>::infinity();
  float min_y = min_x;
  float max_x = -min_x;
  float max_y = -min_x;
  for (const Placed& p : placed) {
    min_x = std::min(min_x, p.pos.x);
    min_y = std::min(min_y, p.pos.y);
    max_x = std::max(max_x, p.pos.x + p.w);
    max_y = std::max(max_y, p.pos.y + p.h);
  }
  return {min_x, min_y, max_x - min_x, max_y - min_y};
}

kit::Bounds tile_rect(const Placed& tile, const Extent& extent, float zoom) {
  // The margin is added after zooming, so it stays 56 at any zoom. With min_x -8 and zoom 0.5, a
  // tile at x 246 lands at 254 × 0.5 + 56 = 183.
  return kit::Bounds{
      {(tile.pos.x - extent.min_x) * zoom + kMargin, (tile.pos.y - extent.min_y) * zoom + kMargin},
      {tile.w * zoom, tile.h * zoom}};
}

kit::Size content_size(const Extent& extent, float zoom, kit::Size viewport) {
  return {std::max(zoom * extent.width + 2 * kMargin, viewport.width),
          std::max(zoom * extent.height + 2 * kMargin + kExtraBelow, viewport.height)};
}

Positions drag_group(const std::vector<Placed>& placed, const std::set<std::string>& group) {
  Positions out;
  for (const Placed& p : placed) {
    if (group.contains(p.item->id)) out.emplace_back(p.item->id, p.pos);
  }
  return out;
}

int64_t max_z(const records::Board* stored) {
  if (!stored || stored->size() == 0) return 0;
  // Starting from the minimum lets a board with only negative z report its real top, such as -3,
  // and not 0.
  int64_t top = std::numeric_limits<int64_t>::min();
  stored->for_each(
      [&](std::string_view, const records::CanvasPos& pos) { top = std::max(top, pos.z); });
  return top;
}

records::CanvasPos moved_position(const records::CanvasPos& live, int64_t top, size_t index) {
  return {live.x, live.y, live.scale, top + 1 + static_cast<int64_t>(index)};
}

// The index k counts skipped entries too. With top 4 and three dragged tiles, the second without a
// live place, the others get z 5 and 7.
Positions moved_positions(const BoardDrag& drag,
                          const std::unordered_map<std::string, records::CanvasPos>& live,
                          int64_t top) {
  Positions out;
  for (size_t k = 0; k < drag.dragged.size(); ++k) {
    const std::string& id = drag.dragged[k].first;
    // An item that left the route has no live place; it still counts for the others' z.
    if (auto it = live.find(id); it != live.end()) {
      out.emplace_back(id, moved_position(it->second, top, k));
    }
  }
  return out;
}

float fit_zoom(const Extent& extent, kit::Size viewport) {
  // The floor of 1 avoids dividing by zero for an empty extent. A 1000 × 1000 board in an 800 ×
  // 600 viewport gives 0.688 across and 0.368 down, so the zoom is 0.368.
  const float across = (viewport.width - kFitRoomX) / std::max(extent.width, 1.0f);
  const float down = (viewport.height - kFitRoomY) / std::max(extent.height, 1.0f);
  return std::clamp(std::min(across, down), kFitMinZoom, kFitMaxZoom);
}

std::string zoom_label(float zoom) {
  return std::to_string(std::lround(static_cast<double>(zoom) * 100.0)) + "%";
}

}  // namespace canvas
