// A panel's slide between hidden and shown: where it started and when, and the eased value it
// shows at a moment. The sidebar, the info panel and the preview each keep one; the window asks
// for frames while one moves. Times in milliseconds.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "kit/clock.h"

namespace widgets {

// A panel's slide between hidden (0) and shown (1), eased out 1 − (1 − p)⁵.
struct Slide {
  std::optional<kit::Instant> start;  // none: resting at `to`
  float from = 1;
  float to = 1;
  // The value shown at `now` for a slide of `duration_ms`.
  float value(kit::Instant now, double duration_ms) const {
    if (!start) return to;
    const double p = std::clamp(kit::to_milliseconds(now - *start) / duration_ms, 0.0, 1.0);
    const auto eased = static_cast<float>(1 - std::pow(1 - p, 5));
    return from + (to - from) * eased;
  }
};

}  // namespace widgets
