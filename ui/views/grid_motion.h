// Tile glides: when the cards layout changes while the route stays, every tile that moved slides
// from where it was shown to its new place over 220 ms (ease-out 1 − (1 − t)⁵) instead of
// jumping; a layout that brings in a batch of items takes its places at once. The library window
// owns one GridMotion and feeds it each frame's layout. Points are logical pixels in the
// content's coordinates; instants come from the window's frame clock.
//
// The state is kept by position in the last layout's id list: while the caller passes the same
// list object again (the ids unchanged), a frame compares points by index and looks up no id.
// Only a new list maps the previous points and glides over by id, once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/clock.h"
#include "kit/geometry.h"
#include "ui/views/route.h"

namespace views {

// How long a tile takes to reach its new place.
inline constexpr double kTileGlideMs = 220;
// A tile glides only when it moved by more than this on an axis.
inline constexpr float kTileMoveThreshold = 0.5f;
// A layout that brings in more items than this places every tile at once and ends the running
// glides; one item added glides as any edit does. Items that come in repack the masonry from
// where they stand, sending the tiles after them to other columns: the batches of an add, which
// follow one another faster than a glide, would have tiles gliding across one another and over
// the new ones, which take their places at once, for as long as the add lasts.
inline constexpr size_t kMostGlidingArrivals = 1;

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

// The rows of the content a frame builds, top to bottom, in content coordinates. A tile whose
// top lies outside them both before and after a move takes its new place at once: nobody sees
// it, and a change near the top of a large library would otherwise start a glide for every
// tile below it.
struct GlideBand {
  float top = 0;
  float bottom = 0;
  bool holds(float y) const { return y >= top && y <= bottom; }
};

// One tile of a layout: its item id and its layout point.
using TilePoint = std::pair<std::string, kit::Point>;
// The item ids of one layout in layout order, shared between frames: passing the same list
// object again tells that the ids did not change. The ids view into texts that the list's
// owner keeps alive with it (the items they were read from, or copies).
using LayoutIds = std::shared_ptr<const std::vector<std::string_view>>;

// A layout id list of copies of `ids`.
LayoutIds copied_layout_ids(std::vector<std::string> ids);

class GridMotion {
 public:
  struct Placed {
    // The point to draw each input tile at, in input order.
    std::vector<kit::Point> points;
    // A glide is still running: ask for another frame.
    bool running = false;
  };

  // Takes this frame's layout of `route` and returns where to draw each tile. A new route, a
  // frame with animations off, or a layout that brings in more than kMostGlidingArrivals items
  // drops every glide; otherwise each tile that moved glides from the point shown now to its
  // new place. New tiles appear at their place.
  Placed place(const views::Route& route, bool animations_on, const std::vector<TilePoint>& items,
               kit::Instant now);
  // The same for a layout of `ids` (not null) at `points` (one per id); with a `band`, only the
  // tiles it holds before or after their move glide. Only the first `laid` points are the
  // layout's (a packing that stopped short, body_layout.h): those after are left as they are,
  // and glide from nowhere when they are laid later. The result stays valid until the next call.
  const Placed& place(const views::Route& route, bool animations_on, const LayoutIds& ids,
                      const std::vector<kit::Point>& points, kit::Instant now,
                      const std::optional<GlideBand>& band = std::nullopt, size_t laid = SIZE_MAX);

  // The point to draw each tile at `now`: on its glide while that runs, else its layout point.
  Placed current_positions(const std::vector<TilePoint>& items, kit::Instant now) const;

  // Moves the last layout's points and the running glides down by `dy`: the content moved
  // under a view that follows it by as much (scrolled to keep a tile in place), so that no tile
  // glides for it.
  void shift(float dy);

  // Drops the glides whose time is up at `now` (a glide that starts after `now` stays); those of
  // items the last layout did not hold are gone already.
  void prune(kit::Instant now);

  // The running glides, by item id (for tests and the drawing of tiles that left).
  const std::unordered_map<std::string, Glide>& glides() const;

 private:
  // Moves the previous points and glides onto the positions of `ids`, by id; returns how many of
  // its ids the last layout did not hold.
  size_t remap(const LayoutIds& ids);
  void drop_glides();

  std::optional<views::Route> last_route_;
  // The last layout: its ids, and per position its point and whether it had one.
  LayoutIds ids_;
  std::vector<kit::Point> previous_;
  std::vector<uint8_t> had_previous_;
  bool had_all_ = true;
  // How many points of the last layout were laid.
  size_t laid_ = 0;
  // Per position of the last layout: its glide, held when `gliding_` is set (empty while no
  // position glides), and the positions that glide, in no order.
  std::vector<Glide> glides_;
  std::vector<uint8_t> gliding_;
  std::vector<size_t> gliding_at_;
  // `placed_` holds the last layout's points unchanged (no glide drew a tile elsewhere), and
  // every position of it had a point: a frame with the same ids and points can keep it as is.
  bool placed_is_layout_ = false;
  Placed placed_;
  mutable std::unordered_map<std::string, Glide> glides_by_id_;
};

}  // namespace views
