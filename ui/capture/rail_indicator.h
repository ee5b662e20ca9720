// The drop rail's hover indicator: a marker that glides between slots on a damped spring and
// fades in and out. Positions are in slot units (0 is the first slot, fractions lie between
// slots), velocities in slots per second, opacity 0 to 1.
#pragma once

#include <cstddef>
#include <optional>

#include "kit/clock.h"

namespace rail {

struct Indicator {
  std::optional<kit::Instant> last_step;
  float position = 0;
  float velocity = 0;
  float opacity = 0;
  float target = 0;
  bool visible = false;  // the opacity moves towards 1 when on, towards 0 when off
};

// Advances the indicator to `now` (steps of at most 1/30 s); with `snap` it lands at once.
// True while it still moves.
bool step_indicator(Indicator& indicator, kit::Instant now, bool snap);

// Points the indicator at slot `i` of `slots`: a faded-out indicator starts there; on a rail
// (`wraps`) it is first moved by whole turns so that it travels the short way round.
void retarget(Indicator& indicator, size_t i, size_t slots, bool wraps);

}  // namespace rail
