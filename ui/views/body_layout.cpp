/*
 * Computes where tiles and rows stand and which of them a frame needs, from plain heights, widths
 * and scroll offsets. The column count and width from columns_for feed the masonry packing, which
 * the timeline runs once per day group, stacking the results under day headers. The band and
 * list-range functions turn a scroll position into the part worth building. Nothing is kept
 * between calls except in the caller's buffers, and pack_from reads its own earlier output back to
 * continue from it. Day grouping also depends on the process's local time zone.
 */
#include "ui/views/body_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <memory>
#include <optional>

#include "ui/core/month_names.h"

namespace views {

namespace {

constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

// Expects fields filled by localtime_r: tm_mon counts from 0 and the day is not padded, so a
// Wednesday the 5th reads "Wednesday, ", the month, then " 5".
std::string label_of(const std::tm& local) {
  std::string out;
  out.reserve(32);
  out += kWeekdays[static_cast<size_t>(local.tm_wday) % kWeekdays.size()];
  out += ", ";
  out += core::month_name(local.tm_mon);
  out += ' ';
  out += std::to_string(local.tm_mday);
  return out;
}

// The local day holding `secs`: its label and its [start, end) in seconds since 1970.
struct LocalDay {
  std::string label;
  int64_t start = 0;
  int64_t end = 0;
};

LocalDay local_day(int64_t secs) {
  const std::time_t t = static_cast<std::time_t>(secs);
  std::tm local{};
  localtime_r(&t, &local);
  // Starts as the one second [secs, secs + 1), which holds `secs` even if the bounds below fail.
  LocalDay day{label_of(local), secs, secs + 1};
  std::tm midnight = local;
  midnight.tm_hour = 0;
  midnight.tm_min = 0;
  midnight.tm_sec = 0;
  // -1 lets mktime decide whether summer time applies at that midnight, so days of 23 or 25 hours
  // get their true bounds.
  midnight.tm_isdst = -1;
  const std::time_t start = std::mktime(&midnight);
  midnight = local;
  // May step past the month's end; mktime normalizes it, so January 32 becomes February 1.
  midnight.tm_mday += 1;
  midnight.tm_hour = 0;
  midnight.tm_min = 0;
  midnight.tm_sec = 0;
  midnight.tm_isdst = -1;
  const std::time_t end = std::mktime(&midnight);
  // A day the calendar functions cannot bound is looked up second by second.
  if (start != -1 && end != -1 && start <= secs && secs < end) {
    day.start = start;
    day.end = end;
  }
  return day;
}

}  // namespace

Columns columns_for(float workspace_width) {
  // n columns have n - 1 gaps between them, so one gap is added before dividing by the stride. A
  // quotient that is not positive becomes 0 before the cast, since converting a negative float to
  // size_t is undefined; the clamp then lifts it to kMinColumns.
  const float quotient = std::floor((workspace_width - 2 * kBodyPadX + kTileGap) / kColumnStride);
  const size_t count = std::clamp(quotient > 0 ? static_cast<size_t>(quotient) : size_t{0},
                                  kMinColumns, kMaxColumns);
  const float inner = workspace_width - 2 * kBodyPadX;
  // Rounded down so the columns never exceed the inner width: with a gap of 10, three columns in
  // 1000 get floor(980 / 3) = 326.
  const float width =
      std::floor((inner - static_cast<float>(count - 1) * kTileGap) / static_cast<float>(count));
  return {count, width};
}

Packed pack(const std::vector<float>& heights, Columns columns) {
  Packed out;
  pack_into(heights, columns, out);
  return out;
}

void pack_into(const std::vector<float>& heights, Columns columns, Packed& out) {
  pack_from(heights, columns, 0, out);
}

// The masonry rule (masonry.h) with each tile's point taken as it is placed: the running height
// of the column a tile goes to is its y. The running heights before `first` are read back from
// the last tile of each column there, as the rule left them.
void pack_from(const std::vector<float>& heights, Columns columns, size_t first, Packed& out,
               float through, size_t least) {
  const size_t n = std::max<size_t>(columns.count, 1);
  // Only tiles already placed can be resumed from, so this must come before the resize, which
  // would make points.size() say nothing about them. The points before `first` must come from the
  // same columns.
  first = std::min({first, heights.size(), out.points.size(), out.laid});
  out.points.resize(heights.size());
  out.height = 0;
  std::array<float, kMaxColumns> fixed_running{};
  std::array<bool, kMaxColumns> fixed_used{};
  std::vector<float> spilled_running;
  std::unique_ptr<bool[]> spilled_used;
  float* running = fixed_running.data();
  bool* used = fixed_used.data();
  if (n > kMaxColumns) {
    spilled_running.assign(n, 0.f);
    spilled_used = std::make_unique<bool[]>(n);
    running = spilled_running.data();
    used = spilled_used.get();
  }
  const float stride = columns.width + kTileGap;
  // Columns that all stand at one x (no width) are told apart by no point: pack them all.
  if (!(std::abs(stride) > 0)) first = 0;
  size_t found = 0;
  // Walking backwards, the first tile met in a column is its lowest, and its end is the running
  // height. The column is x / stride, rounded: x 200 at stride 100 is column 2. A column with no
  // tile stays at 0.
  for (size_t j = first; j-- > 0 && found < n;) {
    const auto column = static_cast<size_t>(std::lround(out.points[j].x / stride));
    const size_t c = std::min(column, n - 1);
    if (used[c]) continue;
    used[c] = true;
    ++found;
    running[c] = out.points[j].y + (heights[j] + kTileGap);
  }
  size_t i = first;
  for (; i < heights.size(); ++i) {
    // The strict comparison gives ties to the leftmost column. With three columns, gap 10 and
    // heights 100, 50, 80, the columns run to 110, 60, 90, so the fourth tile goes to column 1 at
    // y 60.
    size_t pick = 0;
    for (size_t c = 1; c < n; ++c) {
      if (running[c] < running[pick]) pick = c;
    }
    // The shortest column ends below the reach: so does every tile from here on.
    if (running[pick] > through && i >= least) break;
    out.points[i] = {static_cast<float>(pick) * stride, running[pick]};
    running[pick] += heights[i] + kTileGap;
    used[pick] = true;
  }
  // Points from `laid` on are not placed by this call and must not be read as positions.
  out.laid = i;
  float total = 0;
  for (size_t c = 0; c < n; ++c) {
    if (used[c]) out.height = std::max(out.height, running[c] - kTileGap);
    total += running[c];
  }
  if (i == heights.size()) return;
  // The columns' running heights add up to the tiles placed (each with its gap); with the rest
  // spread evenly, the columns end near their average.
  std::array<float, 4> rest{};
  for (; i + rest.size() <= heights.size(); i += rest.size()) {
    for (size_t k = 0; k < rest.size(); ++k) rest[k] += heights[i + k] + kTileGap;
  }
  for (; i < heights.size(); ++i) rest[0] += heights[i] + kTileGap;
  total += rest[0] + rest[1] + rest[2] + rest[3];
  // An estimate, never below what is already laid: two columns at 300 and 280 with 420 still to
  // place and a gap of 10 give 1000 / 2 - 10 = 490.
  out.height = std::max(out.height, total / static_cast<float>(n) - kTileGap);
}

void spot_rects(const std::vector<kit::Point>& points, const std::vector<float>& heights,
                float width, kit::Point offset, Spots& out, size_t first, size_t last) {
  // Rewrites only the rectangles and leaves each spot's `first` alone, so `out` must already be
  // filled in the order of `points`.
  for (size_t i = first; i < std::min(last, out.size()); ++i) {
    out[i].second = {points[i].x + offset.x, points[i].y + offset.y, width, heights[i]};
  }
}

void list_spot_rects(Spots& out) {
  for (size_t i = 0; i < out.size(); ++i) {
    out[i].second = {kBodyPadX, static_cast<float>(i) * kListRowHeight, 1, kListRowHeight};
  }
}

std::optional<Band> build_band(float viewport_height, bool laid_out, float scrolled, float inset) {
  if (viewport_height <= 0 || !laid_out) return std::nullopt;
  // Moves the scroll offset into the tiles' own coordinates, which start `inset` below the
  // content's top: scrolled 1000 with inset 20 gives a visible top of 980.
  const float s = std::max(scrolled, 0.f) - inset;
  const float beyond = kBandScreens * viewport_height;
  return Band{s - beyond, s + viewport_height + beyond, s, s + viewport_height};
}

namespace {

// The rows of a list that meet the band `above` viewports above the visible one to `below`
// viewports below it.
std::pair<size_t, size_t> list_rows(size_t count, float row_height, float viewport_height,
                                    bool laid_out, float scrolled, double above, double below) {
  if (viewport_height <= 0 || !laid_out) return {0, count};
  const double s = std::max(scrolled, 0.f);
  // The end rounds up and the start rounds down, so partly covered rows count. With rows of 40, a
  // viewport of 400, scrolled 100 and no extra band, the end is ceil(12.5) = 13 and the start
  // floor(2.5) = 2: rows 2 to 12.
  const double end_row =
      std::max(std::ceil((s + (1.0 + below) * viewport_height) / row_height), 0.0);
  const size_t end = std::min(count, static_cast<size_t>(end_row));
  const double first_row = std::max(std::floor((s - above * viewport_height) / row_height), 0.0);
  // Scrolled past the last row, the range is empty and not inverted.
  const size_t first = std::min(end, static_cast<size_t>(first_row));
  return {first, end};
}

}  // namespace

std::pair<size_t, size_t> list_range(size_t count, float row_height, float viewport_height,
                                     bool laid_out, float scrolled) {
  return list_rows(count, row_height, viewport_height, laid_out, scrolled, kBandScreens,
                   kBandScreens);
}

std::pair<size_t, size_t> list_shown(size_t count, float row_height, float viewport_height,
                                     bool laid_out, float scrolled) {
  return list_rows(count, row_height, viewport_height, laid_out, scrolled, 0, 0);
}

std::string day_label(const records::DateTime& added) {
  return local_day(added.secs).label;
}

std::vector<DayGroup> timeline_groups(const std::vector<records::ItemPtr>& items) {
  std::vector<DayGroup> groups;
  std::optional<LocalDay> day;
  for (size_t i = 0; i < items.size(); ++i) {
    const int64_t secs = items[i]->added.secs;
    // The calendar is asked again only when an item leaves the current day's bounds.
    if (!day || secs < day->start || secs >= day->end) day = local_day(secs);
    // The label is compared too, because a day that could not be bounded is looked up anew for
    // each second yet must stay one group. Only neighbours merge, so the order of `items` decides
    // the groups.
    if (groups.empty() || groups.back().label != day->label) groups.push_back({day->label, {}});
    groups.back().items.push_back(i);
  }
  return groups;
}

TimelineLayout timeline_layout(const std::vector<DayGroup>& groups,
                               const std::vector<float>& heights, Columns columns) {
  TimelineLayout out;
  Packed scratch;
  std::vector<float> group_heights;
  timeline_layout_into(groups, heights, columns, out, scratch, group_heights);
  return out;
}

void timeline_layout_into(const std::vector<DayGroup>& groups, const std::vector<float>& heights,
                          Columns columns, TimelineLayout& out, Packed& scratch,
                          std::vector<float>& group_heights) {
  out.points.resize(heights.size());
  out.group_tops.clear();
  out.group_tops.reserve(groups.size());
  float top = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) top += kDayGap;
    out.group_tops.push_back(top);
    group_heights.clear();
    // Gathers the group's heights side by side for packing; position k here is item
    // groups[g].items[k], which the loop below uses to put each point back at the item's own
    // index.
    for (size_t i : groups[g].items) group_heights.push_back(heights[i]);
    pack_into(group_heights, columns, scratch);
    const float tiles_top = top + kDayHeaderHeight + kTileGap;
    for (size_t k = 0; k < groups[g].items.size(); ++k) {
      out.points[groups[g].items[k]] = {scratch.points[k].x + kBodyPadX,
                                        scratch.points[k].y + tiles_top};
    }
    // With a header of 30, a gap of 10 and tiles 200 high, the first group's tiles start at 40 and
    // it ends at 240; kDayGap is added only if another group follows.
    top = tiles_top + scratch.height;
  }
  out.height = std::max(top, 0.f);
}

}  // namespace views
