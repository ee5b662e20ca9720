#include "ui/views/scroll_anchor.h"

#include "ui/views/body.h"

namespace views {

float follow_anchor(const std::optional<ScrollAnchor>& anchor, const Route& route,
                    const std::vector<records::ItemPtr>& items,
                    const std::vector<kit::Point>& points, kit::ScrollHandle handle) {
  const kit::Point offset = handle.offset();
  if (!anchor || anchor->route != route || offset.y >= 0) return 0;
  // Where it was, unless items came or went before it: then it is looked for.
  std::optional<size_t> at;
  if (anchor->index < items.size() && items[anchor->index]->id == anchor->id) {
    at = anchor->index;
  } else {
    at = position_of(items, anchor->id);
  }
  if (!at || *at >= points.size()) return 0;
  const float moved = points[*at].y - anchor->top;
  if (moved != 0) handle.shift({0, -moved});
  return moved;
}

}  // namespace views
