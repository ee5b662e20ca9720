// Wheel and trackpad over the preview: a horizontal swipe drags the paging strip and lets it
// settle on release; wheel notches (and every event while animations are off) page one item at
// a time, once per burst. The state they move is the preview's (`PreviewState::swipe`, `wheel`
// and `strip`); what else they read of the window is a `WheelFrame`, and the paging they ask of
// it is in the `WheelOutcome`, which the window (its Shell) carries out.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "kit/clock.h"
#include "kit/input.h"
#include "library/records.h"
#include "ui/media/preview_state.h"

namespace media {

// What the wheel reads of the window besides the preview's state.
struct WheelFrame {
  // Allowed by the window and not stopped application-wide.
  bool animations_on = true;
  // The strip's pages are the workspace's width apart (plus a gap).
  float workspace_width = 0;
  // The items the preview pages through, in the workspace's order.
  const std::vector<records::ItemPtr>& items;
};

// A swipe settled on another item: the window previews it and scrolls its tile into view.
struct SwipedTo {
  std::string id;
};
// A wheel notch pages the preview by `step` items.
struct WheelStep {
  int step = 0;
};

// What the window does after a wheel event: the paging asked for (first), then a redraw.
struct WheelOutcome {
  std::variant<std::monostate, SwipedTo, WheelStep> paging;
  bool redraw = false;
};

// Wheel and trackpad over the preview at `now`: swipes drag the strip, wheel notches page.
WheelOutcome on_preview_scroll_wheel(PreviewState& preview, const WheelFrame& frame,
                                     const kit::ScrollWheelEvent& event, kit::Instant now);

}  // namespace media
