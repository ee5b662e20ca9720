// Holding what the person looks at while the items change under a scrolled view (an add puts
// its items above it, say): each frame notes the first tile wholly in view, and when a later
// layout of the same route puts that tile elsewhere, the view scrolls by as much, so that it
// stays where it was on screen. At the top of the list nothing is held: what comes in above
// shows there. Content coordinates, logical pixels, y down.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "kit/geometry.h"
#include "kit/scroll.h"
#include "library/records.h"
#include "ui/views/route.h"

namespace views {

// The tile a frame's view is held by: its item, where it stood among the route's items and its
// layout top then.
struct ScrollAnchor {
  Route route;
  std::string id;
  size_t index = 0;
  float top = 0;
};

// Scrolls `handle` down (`kit::ScrollHandle::shift`, which a glide follows) by as far as the
// anchor's tile moved down in this layout of `route`
// (`points`, one per item of `items`), while the view is scrolled at all; returns that distance
// (0 when nothing was held: no anchor, another route, the tile gone or where it was).
float follow_anchor(const std::optional<ScrollAnchor>& anchor, const Route& route,
                    const std::vector<records::ItemPtr>& items,
                    const std::vector<kit::Point>& points, kit::ScrollHandle handle);

}  // namespace views
