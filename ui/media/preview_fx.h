// The preview's opening and closing transition: the clock and curves of one morph, where the
// picture flies between an item's tile and the preview stage (or zooms in from slightly smaller
// when no tile is at hand) while the backdrop and the preview's controls fade. Rectangles are
// window coordinates in logical pixels; times milliseconds on the kit clock.
#pragma once

#include <optional>
#include <string>

#include "kit/clock.h"
#include "kit/geometry.h"

namespace preview_fx {

// Lengths of the two transitions.
inline constexpr double kOpenMs = 300;
inline constexpr double kCloseMs = 220;

// What the window draws with at one instant of a transition.
struct Sample {
  float curve = 0;   // the flight's origin, size and corners
  float motion = 0;  // the flight's opacity
  float fade_a = 0;  // the backdrop
  float fade_b = 0;  // the stage and the preview's controls
  bool done = false;
};

struct PreviewFx {
  std::string item_id;
  std::optional<std::string> picture;  // the thumbnail that flies; none for notes
  kit::Instant start;
  kit::Bounds rect;  // where the flight starts
  float radius = 0;  // the picture's corner radius at the start
  float opacity = 1;
  float aspect = 1;  // width / height of the picture
  // The two fades at the start: 0 opening from rest, 1 closing from rest, else the values the
  // transition this one replaced showed.
  float start_fade_a = 0;
  float start_fade_b = 0;
  bool closing = false;
  // The item had a picture and a visible tile when the transition began: the picture flies
  // between that tile and the stage (and the tile hides meanwhile).
  bool from_tile = false;

  Sample sample(kit::Instant now) const;
};

// The CSS cubic-bezier timing function with control points (x1, y1) and (x2, y2) at t.
float cubic_bezier(float x1, float y1, float x2, float y2, float t);

}  // namespace preview_fx
