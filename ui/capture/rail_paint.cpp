/*
 * Turns a rail layout into closed outlines and fills them with shadows and vertical gradients.
 * Track and indicator each take one of two forms: sectors along a circle when the layout is
 * radial, a capsule when it is a list. The track's outlines live in the cache beside a picture of
 * them at full presence; a paint brings the outlines up to date first, then fills them while
 * fading or draws the picture. The indicator is built anew from position and speed.
 */
#include "ui/capture/rail_paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/paint.h"
#include "ui/core/palette.h"

namespace rail {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Curves are flattened to within this distance of the true circle, in px.
constexpr float kFlatness = 0.1f;
// Below this half-angle a slot's arc has no length: two round ends make a disc.
constexpr float kMinHalfAngle = 0.0005f;
// A cubic Bézier quarter circle's control distance, per unit of radius.
constexpr float kQuarterCircle = 0.5522848f;

// Antialiased edges reach this far past a path's bounds, in px.
constexpr float kAntialiasMargin = 2;

// The track's shadow: 5 px below it.
constexpr float kShadowDrop = 5;
struct TrackLayer {
  float dy;     // times s
  // A positive inset moves the outline inwards on both sides, a negative one outwards: -4 makes
  // the track 8 px thicker at scale 1.
  float inset;  // times s
};
// Listed from back to front. paint_track takes entries 0 to 2 as shadows, 3 as the rim and 4 as
// the fill, so it relies on this order.
constexpr std::array<TrackLayer, kTrackLayers> kTrackSets{{
    {kShadowDrop, -4}, {kShadowDrop, -2}, {kShadowDrop, 0}, {0, 0}, {0, 1.2f}}};
// The shadow layers' alpha factors.
constexpr std::array<float, 3> kShadowAlpha{0.08f, 0.14f, 0.3f};

// The indicator: 52 px thick (46 px high in a list), thinned by 0.16 of its stretch, which is
// 0.9 of its speed in slots per second, at most 14 px.
constexpr float kIndicatorThickness = 52;
constexpr float kIndicatorListHeight = 46;
constexpr float kStretchThinning = 0.16f;
constexpr float kStretchPerSpeed = 0.9f;
// Reached at 14 / 0.9, about 15.6 slots per second; faster movement changes the shape no further.
constexpr float kMaxStretch = 14;

struct TrackColours {
  kit::Hsla rim_top, rim_bottom, fill_top, fill_bottom;
};
TrackColours track_colours(bool light) {
  if (light) {
    return {kit::rgb(0xFFFFFF), kit::rgb(0xCFCFD6), kit::rgb(0xFFFFFF), kit::rgb(0xEEEEF2)};
  }
  return {kit::rgb(0x4A4A55), kit::rgb(0x25252C), kit::rgb(0x30303A), kit::rgb(0x1F1F26)};
}

kit::Hsla lighten(kit::Hsla c, float by) {
  c.l = std::min(c.l + by, 1.f);
  return c;
}

kit::Fill vertical(kit::Hsla top, kit::Hsla bottom, float alpha) {
  return kit::linear_gradient(180, {top.opacity(alpha), 0}, {bottom.opacity(alpha), 1});
}

kit::Point on_circle(kit::Point centre, float radius, float angle) {
  return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}

// Lines along the circle from angle a0 (where the path stands) to a1.
void arc_to(kit::Path& path, kit::Point centre, float radius, float a0, float a1) {
  const float span = a1 - a0;
  float step = kPi / 2;
  // A chord spanning angle a strays from its circle by radius * (1 - cos(a / 2)); solving for
  // kFlatness gives the step. Radius 26 gives about 0.175 rad, so a half turn takes 18 lines. For
  // a radius under half of kFlatness, acos would get an argument below -1 and yield NaN, hence the
  // quarter turn kept for tiny circles.
  if (radius > kFlatness) step = 2 * std::acos(1 - kFlatness / radius);
  // The span is negative when the inner edge is drawn backwards, so its size is counted. At least
  // one line avoids dividing by zero for an empty span.
  const int count = std::max(1, static_cast<int>(std::ceil(std::abs(span) / step)));
  for (int k = 1; k <= count; ++k) {
    path.line_to(on_circle(centre, radius, a0 + span * static_cast<float>(k) / count));
  }
}

// Adds a sector's closed outline to the path (see `sector_path`).
void append_sector(kit::Path& path, kit::Point centre, float r, float c, float h, float k) {
  if (r <= 0 || k <= 0) return;
  h = std::max(h, 0.f);
  const float outer = r + k / 2;
  const float inner = std::max(r - k / 2, 0.f);
  const float start = c - h;
  const float end = c + h;
  path.move_to(on_circle(centre, outer, start));
  if (h >= kMinHalfAngle) arc_to(path, centre, outer, start, end);
  // Round end: around the end of the mid circle, from the outer side to the inner side.
  arc_to(path, on_circle(centre, r, end), k / 2, end, end + kPi);
  if (h >= kMinHalfAngle) {
    if (inner > 0) {
      arc_to(path, centre, inner, end, start);
    } else {
      // Once the thickness reaches the circle's diameter there is no inner edge, and the outline
      // goes through the centre instead.
      path.line_to(centre);
    }
  }
  // Runs from the inner side round behind the start, back to the point where the outline began.
  arc_to(path, on_circle(centre, r, start), k / 2, start + kPi, start + 2 * kPi);
  path.close();
}

kit::Path track_set(const RailLayout& layout, kit::Point origin, TrackLayer set) {
  const float s = layout.scale;
  const float dy = set.dy * s;
  if (layout.radial) {
    kit::Path path;
    const kit::Point centre = origin + kit::Point{0, dy} + rail_centre(layout) * s;
    // This is an angle, not an opacity. It leaves out the inset because the round ends, whose
    // radius shrinks by the inset, already draw the tips in.
    const float alpha = slot_half_angle(layout);
    for (size_t i = 0; i < layout.slots; ++i) {
      append_sector(path, centre, s * layout.radius, slot_angle(layout, static_cast<float>(i)),
                    alpha, s * (kTrackThickness - 2 * set.inset));
    }
    return path;
  }
  // An empty list still gets a track one row long.
  const float n = static_cast<float>(std::max<size_t>(layout.slots, 1));
  return pill_path(origin.x + s * (set.inset + column_offset(layout)), origin.y + dy + s * set.inset,
                   s * (kTrackThickness - 2 * set.inset),
                   s * (n * kRowHeight + kListPad - 2 * set.inset));
}

}  // namespace

kit::Path sector_path(kit::Point centre, float r, float centre_angle, float half_angle,
                      float thickness) {
  kit::Path path;
  append_sector(path, centre, r, centre_angle, half_angle, thickness);
  return path;
}

kit::Path pill_path(float x, float y, float width, float height) {
  kit::Path path;
  if (width <= 0 || height <= 0) return path;
  const float r = std::min(width, height) / 2;
  // A 52 by 46 pill has r = 23: its top edge is straight for 6 px, its sides have no straight
  // part, and k is about 12.7.
  const float k = r * kQuarterCircle;
  const float right = x + width;
  const float bottom = y + height;
  path.move_to({x + r, y});
  path.line_to({right - r, y});
  path.cubic_to({right - r + k, y}, {right, y + r - k}, {right, y + r});
  path.line_to({right, bottom - r});
  path.cubic_to({right, bottom - r + k}, {right - r + k, bottom}, {right - r, bottom});
  path.line_to({x + r, bottom});
  path.cubic_to({x + r - k, bottom}, {x, bottom - r + k}, {x, bottom - r});
  path.line_to({x, y + r});
  path.cubic_to({x, y + r - k}, {x + r - k, y}, {x + r, y});
  path.close();
  return path;
}

std::array<kit::Path, kTrackLayers> track_layers(const RailLayout& layout, kit::Point origin) {
  std::array<kit::Path, kTrackLayers> out;
  for (size_t i = 0; i < kTrackLayers; ++i) out[i] = track_set(layout, origin, kTrackSets[i]);
  return out;
}

const std::array<kit::Path, kTrackLayers>& track_paths(TrackCache& cache, const RailLayout& layout,
                                                       kit::Point origin) {
  if (cache.layout != layout || cache.origin != origin) {
    cache.layers = track_layers(layout, origin);
    cache.layout = layout;
    cache.origin = origin;
    // The picture shows the old outlines, and the look compared in paint_track says nothing of
    // layout or origin, so a stale picture has to be dropped here.
    cache.picture.clear();
  }
  return cache.layers;
}

void paint_track(kit::Painter& painter, const std::array<kit::Path, kTrackLayers>& layers,
                 float presence, const theme::Theme& theme) {
  const kit::Hsla shadow = theme.color(palette::kShadow);
  for (size_t i = 0; i < kShadowAlpha.size(); ++i) {
    // With a shadow alpha of 0.5 and presence 0.5, the innermost layer gets 0.5 * 0.3 * 0.5 =
    // 0.075.
    const float factor = std::clamp(shadow.a * kShadowAlpha[i] * presence, 0.f, 1.f);
    kit::fill_path(painter, layers[i], shadow.opacity(factor));
  }
  const TrackColours colours = track_colours(theme.is_light);
  const float p = std::clamp(presence, 0.f, 1.f);
  kit::fill_path(painter, layers[3], vertical(colours.rim_top, colours.rim_bottom, p));
  kit::fill_path(painter, layers[4], vertical(colours.fill_top, colours.fill_bottom, p));
}

void paint_track(kit::App& app, kit::Painter& painter, TrackCache& cache, const RailLayout& layout,
                 kit::Point origin, float presence, const theme::Theme& theme) {
  const auto& layers = track_paths(cache, layout, origin);
  // While the rail fades, each layer's alpha follows the presence on its own: no one picture
  // of the whole track gives that, so the paths are filled.
  if (presence < 1) {
    paint_track(painter, layers, presence, theme);
    return;
  }
  const TrackLook look{theme.is_light, theme.color(palette::kShadow)};
  // The look is empty before the first picture, so the first paint at full presence records one.
  if (cache.look != look || !cache.picture.fits(painter)) {
    kit::Bounds area;
    for (const kit::Path& layer : layers) area = area.unite(layer.bounds());
    cache.picture.record(
        app, painter, area.inflate(kAntialiasMargin),
        [&](kit::Painter& offscreen) { paint_track(offscreen, layers, 1, theme); });
    cache.look = look;
    ++cache.pictures_made;
  }
  cache.picture.draw(painter);
}

kit::Path indicator_path(const RailLayout& layout, kit::Point origin, float position, float stretch,
                         float inset, float dy) {
  const float s = layout.scale;
  // Stretch, inset and dy come already scaled, unlike the layout's lengths. At scale 1 the full
  // stretch of 14 thins the marker by 2.24 px, to 49.76.
  const float thickness = kIndicatorThickness * s - kStretchThinning * stretch - 2 * inset;
  if (layout.radial) {
    const float r = s * layout.radius;
    // Also keeps the division by r below from meeting zero.
    if (r <= 0) return {};
    const kit::Point centre = origin + rail_centre(layout) * s + kit::Point{0, dy};
    // A length along the circle divided by r is an angle; half the stretch goes to each end, so 14
    // px at r = 100 adds 0.07 rad per side.
    const float half = slot_half_angle(layout) + (stretch / 2 - inset) / r;
    return sector_path(centre, r, slot_angle(layout, position), half, thickness);
  }
  const float cx = origin.x + s * column_x(layout);
  const float cy = origin.y + s * ((position + 0.5f) * kRowHeight + kListTop) + dy;
  const float height = kIndicatorListHeight * s + stretch - 2 * inset;
  return pill_path(cx - thickness / 2, cy - height / 2, thickness, height);
}

void paint_indicator(kit::Painter& painter, const RailLayout& layout, kit::Point origin,
                     float position, float velocity, float q, const theme::Theme& theme) {
  if (q <= 0) return;
  const float s = layout.scale;
  // At scale 1, 10 slots per second stretch it by 9 px; 20 would give 18 and are held at 14. The
  // sign of the velocity is dropped, as both ends stretch alike.
  const float d = s * std::min(std::abs(velocity) * kStretchPerSpeed, kMaxStretch);
  const kit::Hsla accent = theme.color(palette::kAccent);
  const kit::Hsla deep = theme.color(palette::kDeepAccent);
  const float full = std::min(q, 1.f);
  // Filled from back to front: two faint copies lowered by 4 and 2 px, the full shape as a rim,
  // then the body inset by 2 px so that the rim shows around it.
  kit::fill_path(painter, indicator_path(layout, origin, position, d, 0, 4 * s),
                 deep.opacity(std::min(0.12f * q, 1.f)));
  kit::fill_path(painter, indicator_path(layout, origin, position, d, 0, 2 * s),
                 deep.opacity(std::min(0.2f * q, 1.f)));
  kit::fill_path(painter, indicator_path(layout, origin, position, d, 0, 0),
                 vertical(lighten(accent, 0.14f), deep, full));
  kit::fill_path(painter, indicator_path(layout, origin, position, d, 2 * s, 0.5f * s),
                 vertical(lighten(accent, 0.05f), lighten(deep, 0.03f), full));
}

}  // namespace rail
