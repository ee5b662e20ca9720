// The drop rail's shapes and their painting: the track of slot bubbles (one thick arc per slot
// on a circle, one capsule for a list) with its soft shadow, built once per layout and kept, and
// the indicator, rebuilt at each paint since its shape follows its speed. Lengths are logical
// px; the layout's lengths are multiplied by its scale s.
#pragma once

#include <array>
#include <optional>

#include "kit/color.h"
#include "kit/path.h"
#include "kit/picture.h"
#include "ui/capture/rail_geometry.h"
#include "ui/core/theme.h"

namespace kit {
class App;
class Painter;
}

namespace rail {

// A thick arc with round ends: centred on the circle of mid radius `r` at angle `centre_angle`,
// spanning ± `half_angle` before its ends, `thickness` across. Empty when r or the thickness
// is not positive.
kit::Path sector_path(kit::Point centre, float r, float centre_angle, float half_angle,
                      float thickness);
// A rectangle whose corners are rounded by half its shorter side.
kit::Path pill_path(float x, float y, float width, float height);

// The track's five path sets (three shadow layers, the rim, the fill), for one layout and
// canvas origin.
inline constexpr size_t kTrackLayers = 5;
// The colours a drawn track depends on: the theme's light flag and its shadow colour.
struct TrackLook {
  bool light = false;
  kit::Hsla shadow;
  bool operator==(const TrackLook&) const = default;
};
// The track kept between paints: its paths for one layout and canvas origin, and the track at
// full presence drawn once into a picture for those paths, colours and the painter's scale.
struct TrackCache {
  std::optional<RailLayout> layout;
  kit::Point origin;
  std::array<kit::Path, kTrackLayers> layers;
  kit::Picture picture;
  std::optional<TrackLook> look;
  // How many times the picture was drawn.
  size_t pictures_made = 0;
};
std::array<kit::Path, kTrackLayers> track_layers(const RailLayout& layout, kit::Point origin);
// The cache's paths for this layout and origin, rebuilt only when either changed.
const std::array<kit::Path, kTrackLayers>& track_paths(TrackCache& cache, const RailLayout& layout,
                                                       kit::Point origin);

// Paints the track at presence p (0 to 1).
void paint_track(kit::Painter& painter, const std::array<kit::Path, kTrackLayers>& layers,
                 float presence, const theme::Theme& theme);
// Paints the track from the cache: at full presence the kept picture (drawn again first when
// the layout, origin, colours or the painter's scale changed), while fading its paths.
void paint_track(kit::App& app, kit::Painter& painter, TrackCache& cache, const RailLayout& layout,
                 kit::Point origin, float presence, const theme::Theme& theme);

// The indicator at slot position `position` stretched by `stretch`, inset by `inset` and moved
// down by `dy`, from the canvas origin.
kit::Path indicator_path(const RailLayout& layout, kit::Point origin, float position, float stretch,
                         float inset, float dy);
// Paints the indicator at `position` moving at `velocity` (slots per second), at opacity q.
void paint_indicator(kit::Painter& painter, const RailLayout& layout, kit::Point origin,
                     float position, float velocity, float q, const theme::Theme& theme);

}  // namespace rail
