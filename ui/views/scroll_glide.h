// A smooth scroll of one scroll handle: the glide a wheel notch starts (and further notches
// extend), and the one the window starts to bring a tile into view. Offsets are logical pixels
// in kit's signs ((0, 0) top-left, scrolled down or right is negative, valid offsets in
// [-max, 0]); times come from the caller's clock. Plain values, main thread only.
#pragma once

#include <optional>

#include "kit/clock.h"
#include "kit/geometry.h"
#include "kit/scroll.h"

namespace scroll {

// How long a glide takes from its last aim to its end.
inline constexpr double kGlideMs = 240;
// The most of a wheel glide its first frame shows: one display frame's worth, however late that
// frame is drawn after the notch (a window busy building or painting), so that every notch
// glides over several frames.
inline constexpr double kFirstFrameMs = 1000.0 / 60;
// An offset further than this from the one a glide last wrote (on either axis) was moved by
// something else, which ends the glide.
inline constexpr float kOverrideTolerance = 0.5f;

// The glide's eased progress at `now`: cubic ease-out of the elapsed share of kGlideMs, 0 for a
// clock that reads earlier than `start`, 1 from the end on.
float glide_progress(kit::Instant start, kit::Instant now);

// Whether `offset` lies more than kOverrideTolerance from `last` on either axis.
bool moved_elsewhere(kit::Point offset, kit::Point last);

struct Glide {
  // When the glide began; none: no glide is running.
  std::optional<kit::Instant> start;
  // The offset the glide ends at.
  kit::Point target;
  // The offset this glide last wrote into the handle.
  kit::Point last;
  // The offset the glide started from.
  std::optional<kit::Point> from;
  // A frame has drawn the glide since it was last aimed.
  bool drawn = false;
  // The handle's shifts (`kit::ScrollHandle::shifted`) the course was last moved for: a shift
  // since moves it by as much, so that content moving under the view does not end the glide.
  kit::Point shifted{};

  bool running() const { return start.has_value(); }

  // Starts a glide by `delta` from `current`, or extends a running one: a running glide's target
  // is the base, so notches in quick succession add up. The target is clamped into [-max, 0].
  // `shifted` is the handle's `shifted()` now.
  void aim(kit::Instant now, kit::Point current, kit::Point delta, kit::Point max,
           kit::Point shifted = {});

  // The offset on the way at `now`: from + (target − from) × eased progress.
  kit::Point at(kit::Instant now) const;

  // One frame of a glide over a scroll frame: when the handle was moved by something else the
  // glide ends without writing; otherwise the offset at `now`, clamped to the handle's range, is
  // written to the handle and to `last`. The first frame after an aim that comes more than
  // kFirstFrameMs late moves `start` on to kFirstFrameMs before it. Returns true while the glide
  // still runs (ask for another frame); it ends when its time is up.
  bool advance(kit::ScrollHandle& handle, kit::Instant now);

  // One frame of a glide the window owns (scroll into view): false without writing when the
  // handle was moved by something else; otherwise writes the offset at `now` (the target when
  // the glide has no start) without clamping and returns whether it still runs.
  bool step(kit::ScrollHandle& handle, kit::Instant now);
};

}  // namespace scroll
