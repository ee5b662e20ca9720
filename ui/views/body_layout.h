// The geometry of the workspace body: the column rule of the cards and the timeline, masonry
// positions, the laid-out rectangles ("spots") per item, the build bands that keep a frame to
// the tiles near the viewport, and the timeline's day groups. Pure functions of their inputs;
// logical pixels, y down, content coordinates of the scrolling container.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/geometry.h"
#include "library/records.h"
#include "ui/views/spot.h"

namespace views {

// The gap between columns and between the tiles of a column.
inline constexpr float kTileGap = 12;
// The horizontal padding of the scrolling containers, each side.
inline constexpr float kBodyPadX = 16;
// The cards container's top padding.
inline constexpr float kCardsPadTop = 2;
// Below the last tile or row, room for the bulk bar and the notice.
inline constexpr float kBodyPadBottom = 96;
// One column per this many pixels of width (a column and its gap).
inline constexpr float kColumnStride = 190;
inline constexpr size_t kMinColumns = 2;
inline constexpr size_t kMaxColumns = 8;
inline constexpr float kListRowHeight = 34;
// A timeline day: its header, the gap under it, and the gap to the next day.
inline constexpr float kDayHeaderHeight = 32;
inline constexpr float kDayGap = 20;

struct Columns {
  size_t count = kMinColumns;
  float width = 0;
  bool operator==(const Columns&) const = default;
};

// floor((W − 32 + 12) / 190) columns, kept in [2, 8], and their equal width.
Columns columns_for(float workspace_width);

// Masonry positions of tiles of the given heights: (x, y) per tile relative to the tile area's
// top-left, and the content height (the tallest column without its last gap, at least 0).
// A packing may stop short: the tiles [0, laid) are placed; every tile after them lies below
// where the packing was asked to reach, and keeps the point of an earlier packing (or none).
// Then the height is estimated: the columns' average at the end, at least the tallest so far.
struct Packed {
  std::vector<kit::Point> points;
  float height = 0;
  size_t laid = 0;
};
// A packing asked to reach this far places every tile.
inline constexpr float kPackAll = std::numeric_limits<float>::infinity();
Packed pack(const std::vector<float>& heights, Columns columns);
// The same into `out`, reusing its memory.
void pack_into(const std::vector<float>& heights, Columns columns, Packed& out);
// The same from the tile `first` on: `out` holds a packing at `columns` of heights that are
// those of `heights` before `first`, whose points it keeps for those tiles (the packing goes on
// from `out.laid` when that comes first). From the tile `least` on, it stops at the first tile
// whose top would lie below `through`: the tiles after it lie lower still (a tile's top is never
// above that of a tile before it).
void pack_from(const std::vector<float>& heights, Columns columns, size_t first, Packed& out,
               float through = kPackAll, size_t least = 0);

// The rectangles of laid-out tiles, into entries that hold the ids already (`out` has one per
// point, or per row), of the tiles [first, last); the list's rows are (16, i × 34), 1 wide (a
// single nominal column) and 34 high.
void spot_rects(const std::vector<kit::Point>& points, const std::vector<float>& heights,
                float width, kit::Point offset, Spots& out, size_t first = 0,
                size_t last = SIZE_MAX);
void list_spot_rects(Spots& out);

// How far beyond the visible screen a view builds its tiles or rows, in screens: this many above
// and below it (and to each side of the canvas board's).
inline constexpr float kBandScreens = 1;

// The vertical band, in content coordinates, that a frame builds: kBandScreens viewports above
// and below the visible one (`shown_top` to `shown_bottom`). None while the container has not been
// laid out or the workspace has no height: then everything is built.
struct Band {
  float top = 0;
  float bottom = 0;
  float shown_top = 0;
  float shown_bottom = 0;
  bool meets(float y, float height) const { return y <= bottom && y + height >= top; }
  // Whether a tile of `height` at `y` is on screen.
  bool shows(float y, float height) const { return y <= shown_bottom && y + height >= shown_top; }
  // Whether all of it is on screen.
  bool holds(float y, float height) const { return y >= shown_top && y + height <= shown_bottom; }
};
// `scrolled` is how far the content is scrolled down (≥ 0), `inset` the container's top padding.
std::optional<Band> build_band(float viewport_height, bool laid_out, float scrolled, float inset);
// The rows [first, end) of a list of `count` rows of `row_height` that a frame builds.
std::pair<size_t, size_t> list_range(size_t count, float row_height, float viewport_height,
                                     bool laid_out, float scrolled);
// The rows [first, end) of such a list on screen.
std::pair<size_t, size_t> list_shown(size_t count, float row_height, float viewport_height,
                                     bool laid_out, float scrolled);

// "Monday, March 3": the item's added time in the local time zone, English names whatever the
// locale, no year.
std::string day_label(const records::DateTime& added);

// One timeline day: the label and the indices of its items in route order.
struct DayGroup {
  std::string label;
  std::vector<size_t> items;
};
// Runs of equal labels, in route order (a label a year apart joins only when adjacent).
std::vector<DayGroup> timeline_groups(const std::vector<records::ItemPtr>& items);

// The timeline laid out: each group's top, each item's point (already moved by the container's
// left padding), and the content height (the bottom of the last group, at least 0).
struct TimelineLayout {
  std::vector<float> group_tops;
  std::vector<kit::Point> points;  // per item, in route order
  float height = 0;
};
TimelineLayout timeline_layout(const std::vector<DayGroup>& groups,
                               const std::vector<float>& heights, Columns columns);
// The same into `out`, reusing its memory and `scratch` (a group's packing).
void timeline_layout_into(const std::vector<DayGroup>& groups, const std::vector<float>& heights,
                          Columns columns, TimelineLayout& out, Packed& scratch,
                          std::vector<float>& group_heights);

}  // namespace views
