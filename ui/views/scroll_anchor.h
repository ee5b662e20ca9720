// Holding what the person looks at while the items change under a scrolled view (an add puts
// its items above it, say): each frame of the cards, the list or the timeline notes the first
// tile or row wholly in view, and when the next frame's layout of the same route puts it
// elsewhere, the view scrolls by as much, so that it stays where it was on screen. At the top of
// the list nothing is held: what comes in above shows there. Content coordinates, logical
// pixels, y down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/scroll.h"
#include "library/records.h"
#include "ui/views/route.h"

namespace views {

// The layouts that hold a tile or row.
enum class AnchorLayout : uint8_t { Cards, List, Timeline };

// The tile or row a frame's view is held by: its item, where it stood among the route's items
// and its layout top then.
struct ScrollAnchor {
  AnchorLayout layout = AnchorLayout::Cards;
  Route route;
  std::string id;
  size_t index = 0;
  float top = 0;
};

// Scrolls `handle` down (`kit::ScrollHandle::shift`, which a glide follows) by as far as the
// anchor's tile moved down in this `layout` of `route` (`top_of(i)` the top of item i of
// `items`), while the view is scrolled at all; returns that distance (0 when nothing was held:
// no anchor, another layout or route, the tile gone or where it was).
float follow_anchor(const std::optional<ScrollAnchor>& anchor, AnchorLayout layout,
                    const Route& route, const std::vector<records::ItemPtr>& items,
                    const std::function<float(size_t)>& top_of, kit::ScrollHandle handle);

}  // namespace views
