/*
 * Computes the rail's shape and position and answers which slot a point belongs to, without
 * keeping any state. place_rail() chooses a ring or a list and fills in radius, scale and side;
 * the hit tests and slot positions depend on those fields, so they must get the same layout the
 * panel was placed with. Slot positions are worked out unscaled: slot_at() and slot_near() divide
 * the point by the scale first, while keeps_open() scales the lengths instead.
 */
#include "ui/capture/rail_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rail {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTurn = 2 * kPi;
// The slack around the rail before it closes, unscaled.
constexpr float kKeepOpenSlack = 56;
// The span of one slot on the circumference, round ends included, is the slot's share less
// the gap; the round ends take 2 × 30 of it.
constexpr float kRoundEnds = 2 * kBandHalf;
// The radial rail's radius: n slots of 136 px around the circle, within [72, 112].
constexpr float kSlotArc = 136;
constexpr float kMinRadius = 72;
constexpr float kMaxRadius = 112;
constexpr size_t kMinRadialSlots = 5;
// The screen margin at most, and the list's distance from the pointer.
constexpr float kScreenMargin = 8;
constexpr float kListGap = 14;
// The default work area around the pointer when no screen is known.
constexpr kit::Size kNoScreenArea{1200, 800};

float distance(float ax, float ay, float bx, float by) {
  return std::hypot(ax - bx, ay - by);
}

// Guards the hit tests against NaN, which would slip through their "too near or too far"
// comparisons and then be converted to an index, which is undefined.
bool finite(float x, float y) {
  return std::isfinite(x) && std::isfinite(y);
}

// The slot index whose angular share holds angle φ, and the offset from its centre angle.
struct AngularSlot {
  size_t index;
  float offset;
};
AngularSlot by_angle(const RailLayout& layout, float phi) {
  // Needs at least one slot. The quarter turn moves zero to the top, and the half share makes each
  // slot's range start at a multiple of g. With 5 slots g is 72°; a point straight right (φ = 0)
  // gives h = 36 + 90 = 126°, so slot 1 with an offset of 126 − 36 − 72 = 18°.
  const float g = kTurn / static_cast<float>(layout.slots);
  float h = std::fmod(g / 2 + phi + kPi / 2, kTurn);
  // fmod keeps the sign: straight left (φ = −180°) gives −54°, which becomes 306° and so slot 4 of
  // 5.
  if (h < 0) h += kTurn;
  // Rounding can bring h / g up to the slot count itself, hence the cap.
  const auto i = std::min(static_cast<size_t>(std::floor(h / g)), layout.slots - 1);
  return {i, h - g / 2 - static_cast<float>(i) * g};
}

// The list row of an unscaled y.
size_t row_of(const RailLayout& layout, float y) {
  // Raised to zero before the cast, as a negative float has no valid unsigned value. Points above
  // or below the rows fall to the first or last one; y = 60 gives 54 / 48, row 1.
  const float row = std::max(std::floor((y - kListTop) / kRowHeight), 0.f);
  return std::min(static_cast<size_t>(row), layout.slots - 1);
}

// Distance of an unscaled point from the list's bubble column.
float column_distance(const RailLayout& layout, float x, float y) {
  const float n = static_cast<float>(layout.slots);
  // Clamping y to the line between the first and last bubble centres makes the column a capsule
  // with round ends. Three rows span y 30 to 126. Callers rule out zero slots, which would turn
  // the clamp's bounds around.
  const float top = kListTop + kRowHeight / 2;
  const float bottom = top + kRowHeight * (n - 1);
  return distance(x, y, column_x(layout), std::clamp(y, top, bottom));
}

}  // namespace

kit::Size panel_size(const RailLayout& layout) {
  const float s = layout.scale;
  if (layout.radial) {
    const float c = layout.radius + kRailPad;
    return {std::max(2 * c, kMinRadialWidth) * s, (2 * c + kCaptionBand) * s};
  }
  return {kListWidth * s, list_height(layout) * s};
}

kit::Point rail_centre(const RailLayout& layout) {
  // The caption band lies wholly below the circle, so the centre's y is c and not half the panel's
  // height.
  const float c = layout.radius + kRailPad;
  return {std::max(2 * c, kMinRadialWidth) / 2, c};
}

float column_offset(const RailLayout& layout) {
  return layout.side ? kColumnOffsetLeft : 0;
}

float column_x(const RailLayout& layout) {
  return column_offset(layout) + kBandHalf;
}

float list_height(const RailLayout& layout) {
  return std::max(static_cast<float>(layout.slots) * kRowHeight + kListPad, kMinListHeight);
}

float slot_half_angle(const RailLayout& layout) {
  // List layouts have radius 0, so this also prevents a division by zero for them.
  if (layout.slots == 0 || layout.radius <= 0) return 0;
  const float r = layout.radius;
  // Five slots at radius 108 have a share of 136 px; less the 16 px gap and 60 px of round ends,
  // 60 px of arc remain, a half angle of about 16°. Ten slots at radius 112 have only 70 px each,
  // so the result is 0 and each region shrinks to a disc.
  const float share = kTurn * r / static_cast<float>(layout.slots);
  return std::max((share - kSlotGap - kRoundEnds) / (2 * r), 0.f);
}

float slot_angle(const RailLayout& layout, float p) {
  const float n = static_cast<float>(std::max<size_t>(layout.slots, 1));
  return p * kTurn / n - kPi / 2;
}

kit::Point slot_center(const RailLayout& layout, size_t i) {
  const auto index = static_cast<float>(i);
  kit::Point p;
  if (layout.radial) {
    const float angle = slot_angle(layout, index);
    const kit::Point c = rail_centre(layout);
    p = {c.x + layout.radius * std::cos(angle), c.y + layout.radius * std::sin(angle)};
  } else {
    p = {column_x(layout), kListTop + kRowHeight / 2 + kRowHeight * index};
  }
  return p * layout.scale;
}

std::optional<size_t> slot_at(const RailLayout& layout, float x, float y) {
  if (!finite(x, y) || layout.slots == 0) return std::nullopt;
  x /= layout.scale;
  y /= layout.scale;
  if (!layout.radial) {
    if (column_distance(layout, x, y) > kBandHalf) return std::nullopt;
    return row_of(layout, y);
  }
  const kit::Point c = rail_centre(layout);
  const float r = layout.radius;
  const float d = distance(x, y, c.x, c.y);
  if (d < r - kBandHalf || d > r + kBandHalf) return std::nullopt;
  const AngularSlot slot = by_angle(layout, std::atan2(y - c.y, x - c.x));
  const float alpha = slot_half_angle(layout);
  if (std::abs(slot.offset) <= alpha) return slot.index;
  // Beyond the arc, the region continues as a disc of radius 30 around the nearer arc end. With 5
  // slots, an offset of 18° on the circle is about 4 px past that end and hits, while the middle
  // of the gap, at 36°, is about 38 px away and misses.
  const float end = slot_angle(layout, static_cast<float>(slot.index)) +
                    (slot.offset < 0 ? -alpha : alpha);
  const float ex = c.x + r * std::cos(end);
  const float ey = c.y + r * std::sin(end);
  if (distance(x, y, ex, ey) <= kBandHalf) return slot.index;
  return std::nullopt;
}

std::optional<size_t> slot_near(const RailLayout& layout, float x, float y) {
  if (!finite(x, y) || layout.slots == 0) return std::nullopt;
  x /= layout.scale;
  y /= layout.scale;
  const float band = kBandHalf + kAimTolerance;
  if (!layout.radial) {
    if (column_distance(layout, x, y) > band) return std::nullopt;
    return row_of(layout, y);
  }
  const kit::Point c = rail_centre(layout);
  const float d = distance(x, y, c.x, c.y);
  if (d < layout.radius - band || d > layout.radius + band) return std::nullopt;
  // There is no arc-end test here, so a point in a gap goes to the slot nearest by angle.
  return by_angle(layout, std::atan2(y - c.y, x - c.x)).index;
}

bool keeps_open(const RailLayout& layout, float x, float y) {
  const float s = layout.scale;
  if (layout.radial) {
    const kit::Point c = rail_centre(layout) * s;
    // Measured from the circle and not from the panel, so the caption adds no room: a five-slot
    // ring stays open within about 194 px of its centre.
    return distance(x, y, c.x, c.y) <= s * (layout.radius + kBandHalf) + kKeepOpenSlack;
  }
  return x >= -kKeepOpenSlack && x <= kListWidth * s + kKeepOpenSlack && y >= -kKeepOpenSlack &&
         y <= s * list_height(layout) + kKeepOpenSlack;
}

kit::Bounds visible_frame_at(const std::vector<desktop::ScreenFrames>& screens, kit::Point at) {
  for (const auto& screen : screens) {
    const kit::Bounds& f = screen.frame;
    // The whole frame is tested but the work area returned, so a pointer over a taskbar still
    // finds its screen. On a shared edge the earlier screen wins.
    if (at.x >= f.left() && at.x <= f.right() && at.y >= f.top() && at.y <= f.bottom()) {
      return screen.visible;
    }
  }
  if (!screens.empty()) return screens.front().visible;
  return {{at.x - kNoScreenArea.width / 2, at.y - kNoScreenArea.height / 2}, kNoScreenArea};
}

Placement place_rail(kit::Point at, size_t n, const kit::Bounds& visible) {
  const float vw = visible.size.width;
  const float vh = visible.size.height;
  // On a tiny work area the margin shrinks to a quarter of the shorter side, so the two margins
  // cannot use up the space.
  const float m = std::max(std::min({kScreenMargin, vw / 4, vh / 4}), 0.f);
  const float left = visible.left() + m;
  const float top = visible.top() + m;
  const float right = visible.right() - m;
  const float bottom = visible.bottom() - m;

  if (n >= kMinRadialSlots) {
    RailLayout layout{true, false, 0, n, 1};
    // Five slots give 5 × 136 / 2π ≈ 108 px. Six would need 130 and are held at 112, so from there
    // on more slots mean narrower ones.
    layout.radius =
        std::clamp(static_cast<float>(n) * kSlotArc / kTurn, kMinRadius, kMaxRadius);
    const kit::Size size = panel_size(layout);
    const float c = layout.radius + kRailPad;
    const kit::Bounds frame{{at.x - size.width / 2, at.y - c}, size};
    // A ring that does not fit is given up rather than shifted, since shifting would move its
    // centre off the pointer.
    if (frame.left() >= left && frame.right() <= right && frame.top() >= top &&
        frame.bottom() <= bottom) {
      return {layout, frame};
    }
  }

  RailLayout layout{false, false, 0, n, 1};
  // Never above 1, and kept positive by the inner max, because the hit tests divide by it. Twenty
  // slots are 972 px tall; in a work area 800 px high that gives 784 / 972 ≈ 0.81.
  const float s = std::min({std::max(vw - 2 * m, 1.f) / kListWidth,
                            std::max(vh - 2 * m, 1.f) / list_height(layout), 1.f});
  layout.scale = s;
  // The list goes to the side with more room; on a tie it lies right of the pointer.
  layout.side = (visible.right() - at.x) < (at.x - visible.left());
  const float width = kListWidth * s;
  const float height = list_height(layout) * s;
  const auto frame_for = [&](bool list_left) {
    float x0 = list_left ? at.x - kListGap * s - width : at.x + kListGap * s;
    // The upper bound is raised to the lower one when the space is too narrow, as clamp requires
    // ordered bounds.
    x0 = std::clamp(x0, left, std::max(right - width, left));
    const float y0 = std::clamp(at.y - height / 2, top, std::max(bottom - height, top));
    return kit::Bounds{{x0, y0}, {width, height}};
  };
  kit::Bounds frame = frame_for(layout.side);
  const float into = at.x - frame.left();
  const float column = column_offset(layout) * s;
  // Clamping can push the bubble column under the pointer. In a work area from 0 to 300 with the
  // pointer at 180, a left list is clamped to x = 8 and the pointer lies 172 px in, inside the
  // column's 164 to 224. Switching sides puts the list at 68 with its column at 68 to 128, clear
  // of the pointer.
  if (into >= column && into <= column + kTrackThickness * s) {
    layout.side = !layout.side;
    frame = frame_for(layout.side);
  }
  return {layout, frame};
}

}  // namespace rail
