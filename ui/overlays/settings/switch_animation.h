// The motion of a settings switch between off and on: where its knob sits and which colour its
// track has at each point of the 120 ms flip. Pure functions; x in logical pixels.
#pragma once

#include "kit/color.h"
#include "ui/core/theme.h"

namespace overlays {

// The switch track and the knob's left edge at rest.
inline constexpr float kSwitchWidth = 40;
inline constexpr float kSwitchHeight = 24;
inline constexpr float kKnobOffX = 2;
inline constexpr float kKnobOnX = 18;
// One flip's animation, linear.
inline constexpr double kSwitchFlipMs = 120;

struct KnobFrame {
  float x = kKnobOffX;
  kit::Hsla track;
};

// The switch at `t` (0 to 1) of a flip that ends `on`: the knob moves from the other state's
// place to this one's, and the track blends from the switch track colour (off) to the accent
// fill (on), or back, through RGB. At t = 1 it is the switch at rest.
KnobFrame toggle_knob_animation(bool on, float t, const theme::Theme& theme);

}  // namespace overlays
