/*
 * Places the panel on a screen and decides from pointer positions when it should open or hide.
 * EdgeTrigger::feed finds the pointer's screen through screen_under and measures the push against
 * that screen's full frame, while panel_frame works from the visible area it is given. No clock is
 * read here: the caller passes each instant, and the two timers keep their state in their own
 * fields between calls.
 */
#include "ui/capture/shelf_edge.h"

#include <algorithm>
#include <cmath>

namespace shelf {

namespace {

// Share of the work area the shelf may take, and the screen's top and bottom band where
// pushes do not count.
constexpr float kHeightShare = 0.82f;
constexpr float kEdgeBand = 0.1f;
// How close to the right edge a push must be, and the panel's slack on each side.
constexpr float kEdgeReach = 2;
constexpr float kInsideLeft = 2;
constexpr float kInsideRight = 24;

bool holds(const kit::Bounds& b, kit::Point p) {
  return b.left() <= p.x && p.x <= b.right() && b.top() <= p.y && p.y <= b.bottom();
}

}  // namespace

const desktop::ScreenFrames* screen_under(const std::vector<desktop::ScreenFrames>& screens,
                                          kit::Point pointer) {
  if (screens.empty()) return nullptr;
  for (const desktop::ScreenFrames& s : screens) {
    if (holds(s.frame, pointer)) return &s;
  }
  return &screens.front();
}

float height_limit(const kit::Bounds& visible) {
  return visible.size.height * kHeightShare - kPanelExtraHeight;
}

kit::Bounds panel_frame(const kit::Bounds& visible, float view_height) {
  const float limit = height_limit(visible);
  // NaN is caught first because std::min would return it and spoil the whole frame.
  const float content = std::isnan(view_height) ? limit : std::min(view_height, limit);
  const float h = content + kPanelExtraHeight;
  // On a work area 1000 high starting at 0, content at the limit gives h = 820, so the top is 500
  // - 410 = 90.
  return kit::bounds(visible.right() - kPanelWidth,
                     visible.top() + visible.size.height * 0.5f - h * 0.5f, kPanelWidth, h);
}

bool EdgeTrigger::feed(const desktop::GlobalMouse& event,
                       const std::vector<desktop::ScreenFrames>& screens, kit::Instant now,
                       bool with_moves) {
  using Kind = desktop::GlobalMouse::Kind;
  switch (event.kind) {
    case Kind::Dragged:
      break;
    case Kind::Moved:
      if (!with_moves) return false;
      break;
    case Kind::Down:
    case Kind::Up:
    case Kind::Modifiers:
      count = 0;
      return false;
  }
  const desktop::ScreenFrames* screen = screen_under(screens, event.at);
  if (!screen) return false;
  const kit::Bounds& f = screen->frame;
  const float band = kEdgeBand * f.size.height;
  const kit::Point p = event.at;
  // On a frame 1920 wide and 1000 high at the origin, a push needs x of at least 1918 and y
  // strictly between 100 and 900.
  const bool candidate =
      f.top() + band < p.y && p.y < f.bottom() - band && p.x >= f.right() - kEdgeReach;
  if (!candidate) {
    count = 0;
    since.reset();
    return false;
  }
  if (!since) since = now;
  ++count;
  // Both conditions must hold. Pushes at 0, 50, 100 and 120 ms reach the count but not the time;
  // one at 130 ms fires. Clearing the run makes the next opening start over.
  if (count >= kEdgePushes && now - *since > kEdgeHold) {
    count = 0;
    since.reset();
    return true;
  }
  return false;
}

bool pointer_inside(const kit::Bounds& panel, kit::Point pointer) {
  return panel.left() + kInsideLeft <= pointer.x &&
         pointer.x <= panel.right() + kInsideLeft + kInsideRight && panel.top() <= pointer.y &&
         pointer.y <= panel.bottom();
}

bool AutoHide::due(bool held, bool inside, kit::Instant now) {
  // Being held or inside wipes the start, so the full delay runs again afterwards.
  if (held || inside) {
    outside_since.reset();
    return false;
  }
  // The first poll outside only starts the clock. With polls at 0, 120, 240, 360 and 480 ms, the
  // one at 480 is the first past 450.
  if (!outside_since) outside_since = now;
  if (now < *outside_since) return false;
  return now - *outside_since > kAutoHideAfter;
}

}  // namespace shelf
