// Tile glides: when the cards layout changes while the route stays, every tile that moved slides
// from where it was shown to its new place over 220 ms (ease-out 1 − (1 − t)⁵) instead of
// jumping. The library window owns one GridMotion and feeds it each frame's layout. Points are
// logical pixels in the content's coordinates; instants come from the window's frame clock.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/clock.h"
#include "kit/geometry.h"
#include "ui/shell/route.h"

namespace views {

// How long a tile takes to reach its new place.
inline constexpr double kTileGlideMs = 220;
// A tile glides only when it moved by more than this on an axis.
inline constexpr float kTileMoveThreshold = 0.5f;

// One running slide of a tile.
struct Glide {
  kit::Point from;
  kit::Point to;
  kit::Instant start;

  // The eased progress at `now`, 0 before the start, 1 from the end on.
  float progress(kit::Instant now) const;
  // Whether the glide still moves at `now` (its progress is below 1).
  bool moving(kit::Instant now) const;
  // from + (to − from) × progress.
  kit::Point at(kit::Instant now) const;
};

// One tile of a layout: its item id and its layout point.
using TilePoint = std::pair<std::string, kit::Point>;

class GridMotion {
 public:
  struct Placed {
    // The point to draw each input tile at, in input order.
    std::vector<kit::Point> points;
    // A glide is still running: ask for another frame.
    bool running = false;
  };

  // Takes this frame's layout of `route` and returns where to draw each tile. A new route, or a
  // frame with animations off, drops every glide; otherwise each tile that moved glides from
  // the point shown now to its new place. New tiles appear at their place.
  Placed place(const shell::Route& route, bool animations_on, const std::vector<TilePoint>& items,
               kit::Instant now);

  // The point to draw each tile at `now`: on its glide while that runs, else its layout point.
  Placed current_positions(const std::vector<TilePoint>& items, kit::Instant now) const;

  // Drops the glides of items the last layout did not hold, and those whose time is up at `now`
  // (a glide that starts after `now` stays).
  void prune(kit::Instant now);

  // The running glides, by item id (for tests and the drawing of tiles that left).
  const std::unordered_map<std::string, Glide>& glides() const { return glides_; }

 private:
  std::optional<shell::Route> last_route_;
  std::unordered_map<std::string, kit::Point> previous_;
  std::unordered_map<std::string, Glide> glides_;
};

}  // namespace views
