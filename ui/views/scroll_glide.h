// A smooth scroll of a scroll handle from one offset to another (cubic ease-out over 240 ms).
// Times are milliseconds, offsets logical pixels (kit's signs: scrolled down is negative).
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "kit/clock.h"
#include "kit/geometry.h"
#include "kit/scroll.h"

namespace scroll {

inline constexpr double kGlideMs = 240;
// An offset that moved further than this from the glide's last write was moved by someone else.
inline constexpr float kGlideTolerance = 0.5f;

struct Glide {
  std::optional<kit::Instant> start;  // none: no glide runs
  kit::Point target;
  kit::Point last;  // the offset this glide last wrote
  std::optional<kit::Point> from;

  // Starts a glide by `delta` from the running target (else from `current`), kept inside
  // [-max, 0] on each axis.
  void aim(kit::Instant now, kit::Point current, kit::Point delta, kit::Point max) {
    const kit::Point base = start ? target : current;
    target = {std::clamp(base.x + delta.x, -max.x, 0.0f), std::clamp(base.y + delta.y, -max.y, 0.0f)};
    from = current;
    last = current;
    start = now;
  }

  // Writes this frame's offset into `handle` (a shared handle, so a copy writes the same cell); false once the glide has ended or something else
  // moved the offset.
  bool step(kit::ScrollHandle handle, kit::Instant now) {
    const kit::Point at = handle.offset();
    if (std::abs(at.x - last.x) > kGlideTolerance || std::abs(at.y - last.y) > kGlideTolerance) {
      return false;
    }
    kit::Point offset = target;
    bool running = false;
    if (start && from) {
      const double t = std::max(kit::to_milliseconds(now - *start), 0.0) / kGlideMs;
      const auto e = static_cast<float>(1 - std::pow(1 - std::min(t, 1.0), 3));
      offset = *from + (target - *from) * e;
      running = t < 1;
    }
    handle.set_offset(offset);
    last = offset;
    return running;
  }
};

}  // namespace scroll
