// Where the shelf stands and when it comes and goes by itself: the screen under the pointer,
// the panel's frame at the right of its work area, the push against the right screen edge that
// opens it, and the auto-hide rule once the pointer has left it. Pure rules over values: kit's
// screen coordinates (logical px, origin at the primary screen's top-left, y down) and the
// application clock's instants.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kit/clock.h"
#include "kit/geometry.h"
#include "ui/capture/shelf_sizes.h"
#include "ui/desktop/global_mouse.h"
#include "ui/desktop/screens.h"

namespace shelf {

// The auto-hide poll while the shelf is shown, and how long the pointer may stay outside.
inline constexpr std::chrono::milliseconds kAutoHidePoll{120};
inline constexpr std::chrono::milliseconds kAutoHideAfter{450};
// Pushes against the edge that open the shelf, over more than this time.
inline constexpr uint64_t kEdgePushes = 4;
inline constexpr std::chrono::milliseconds kEdgeHold{120};

// The first screen whose frame holds the point (edges included), else the first screen; none
// without screens.
const desktop::ScreenFrames* screen_under(const std::vector<desktop::ScreenFrames>& screens,
                                          kit::Point pointer);

// The most content the shelf shows on a work area: 82 % of its height less the panel's extra.
float height_limit(const kit::Bounds& visible);

// The panel's frame on a work area for a view of that content height (a NaN height counts as
// the limit): kPanelWidth wide at the right edge, centred vertically, kPanelExtraHeight taller
// than the content.
kit::Bounds panel_frame(const kit::Bounds& visible, float view_height);

// The right-edge trigger of a hidden shelf: counts pointer moves pressed against the right
// edge of a screen, away from its top and bottom tenth.
struct EdgeTrigger {
  std::optional<kit::Instant> since;  // when the current run of pushes began
  uint64_t count = 0;                 // pushes in the run

  // One event of the global watch; true when the shelf is to open now. Plain moves count only
  // with `with_moves`; presses, releases and modifier changes restart the count but keep the
  // run's start.
  bool feed(const desktop::GlobalMouse& event, const std::vector<desktop::ScreenFrames>& screens,
            kit::Instant now, bool with_moves);
};

// True when the pointer is over the shown panel: from 2 px inside its left edge to 26 px past
// its right one, its full height.
bool pointer_inside(const kit::Bounds& panel, kit::Point pointer);

// The auto-hide clock of a shown shelf.
struct AutoHide {
  std::optional<kit::Instant> outside_since;  // when the pointer was first seen outside

  // One poll: `held` when the shelf may not hide now (pinned, demo, opened by key, a button
  // pressed). True when it is time to hide.
  bool due(bool held, bool inside, kit::Instant now);
};

}  // namespace shelf
