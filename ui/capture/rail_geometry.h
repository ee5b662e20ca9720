// The drop rail's geometry: where its slots sit in the rail panel, which slot a point hits,
// where the pointer may stray before the rail closes, and where the panel goes on the screen.
// Panel coordinates are logical px from the panel's top-left corner; screen coordinates are
// kit's (logical px, origin at the primary screen's top-left, y down). Lengths of the unscaled
// layout are multiplied by the layout's scale s where the functions say so.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "kit/geometry.h"
#include "ui/desktop/screens.h"

namespace rail {

// Space between the circle of slot centres and the panel's edge, and the caption's band under it.
inline constexpr float kRailPad = 38;
inline constexpr float kCaptionBand = 62;
inline constexpr float kMinRadialWidth = 152;
// The track's thickness (a slot's band across the circle, and the list's column), half of it,
// and the aim's extra tolerance.
inline constexpr float kTrackThickness = 60;
inline constexpr float kBandHalf = kTrackThickness / 2;
inline constexpr float kAimTolerance = 5;
// List rows, the margin above the first, the padding under the last and the list's width.
inline constexpr float kRowHeight = 48;
inline constexpr float kListTop = 6;
inline constexpr float kListPad = 12;
inline constexpr float kListWidth = 224;
inline constexpr float kMinListHeight = 50;
// The bubble column's offset with the list left of the pointer: at the panel's right edge
// (164, its centre at 164 + 30).
inline constexpr float kColumnOffsetLeft = kListWidth - kTrackThickness;
// The gap left between neighbouring slot regions on the circle.
inline constexpr float kSlotGap = 16;

// How the rail lays out its slots for one showing.
struct RailLayout {
  bool radial = false;
  bool side = false;   // list form: the list lies left of the pointer
  float radius = 0;    // radial form only, else 0
  size_t slots = 0;
  float scale = 1;     // 1 in the radial form
  bool operator==(const RailLayout&) const = default;
};

// The panel's size, scaled.
kit::Size panel_size(const RailLayout& layout);
// The rail's centre C, unscaled (radial form).
kit::Point rail_centre(const RailLayout& layout);
// The bubble column's x, unscaled (list form): 194 left of the pointer, else 30.
float column_x(const RailLayout& layout);
// The column's offset o: 164 when the list lies left of the pointer, else 0.
float column_offset(const RailLayout& layout);
// The list's height, unscaled: max(n × 48 + 12, 50).
float list_height(const RailLayout& layout);
// Half the angle a slot's arc spans beyond its round ends (0 on a crowded circle).
float slot_half_angle(const RailLayout& layout);
// The angle of slot position p (fractions between slots), slot 0 at the top, clockwise.
float slot_angle(const RailLayout& layout, float p);
// The centre of slot `i` in panel coordinates, scaled.
kit::Point slot_center(const RailLayout& layout, size_t i);

// The slot strictly under a point (panel coordinates, scaled): inside a slot's region.
std::optional<size_t> slot_at(const RailLayout& layout, float x, float y);
// The slot by angle (radial) or row (list) within the band widened by the aim tolerance; for
// keeping a hover while the pointer crosses a gap.
std::optional<size_t> slot_near(const RailLayout& layout, float x, float y);
// True while the pointer (panel coordinates) is close enough for the rail to stay open; the
// 56 px of slack are not scaled.
bool keeps_open(const RailLayout& layout, float x, float y);

// Where a showing puts the panel: its layout and frame in screen coordinates.
struct Placement {
  RailLayout layout;
  kit::Bounds frame;
};
// The work area of the screen whose frame holds the point (edges included), else the first
// screen's; with no screen, a 1200 × 800 area around the point.
kit::Bounds visible_frame_at(const std::vector<desktop::ScreenFrames>& screens, kit::Point at);
// The rail for n slots around the pointer: radial from 5 slots when it fits the work area,
// else a list beside the pointer (scaled down to fit), never with its bubbles under it.
Placement place_rail(kit::Point at, size_t n, const kit::Bounds& visible);

}  // namespace rail
