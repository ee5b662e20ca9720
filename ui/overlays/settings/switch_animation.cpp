/*
 * Works out a switch's knob position and track colour by linear blending between the two resting
 * states.
 */
#include "ui/overlays/settings/switch_animation.h"

#include "ui/core/palette.h"

namespace overlays {

KnobFrame toggle_knob_animation(bool on, float t, const theme::Theme& theme) {
  const kit::Hsla off_track = theme.color(palette::kSwitchTrack);
  const kit::Hsla on_track = theme.color(palette::kAccentFill);
  // Returns the exact resting values, free of rounding from the blend.
  if (t >= 1) return {on ? kKnobOnX : kKnobOffX, on ? on_track : off_track};
  const float from_x = on ? kKnobOffX : kKnobOnX;
  const float to_x = on ? kKnobOnX : kKnobOffX;
  // Turning on at t = 0.25 puts the knob at 2 + 16 × 0.25 = 6; turning off, at 18 − 16 × 0.25 =
  // 14.
  return {from_x + (to_x - from_x) * t,
          on ? theme::lerp(off_track, on_track, t) : theme::lerp(on_track, off_track, t)};
}

}  // namespace overlays
