#include "ui/views/scroll_anchor.h"

#include "ui/views/body.h"

namespace views {

float follow_anchor(const std::optional<ScrollAnchor>& anchor, AnchorLayout layout,
                    const Route& route, const std::vector<records::ItemPtr>& items,
                    const std::function<float(size_t)>& top_of, kit::ScrollHandle handle) {
  if (!anchor || anchor->layout != layout || anchor->route != route || handle.offset().y >= 0) {
    return 0;
  }
  // Where it was, unless items came or went before it: then it is looked for.
  std::optional<size_t> at;
  if (anchor->index < items.size() && items[anchor->index]->id == anchor->id) {
    at = anchor->index;
  } else {
    at = position_of(items, anchor->id);
  }
  if (!at) return 0;
  const float moved = top_of(*at) - anchor->top;
  if (moved != 0) handle.shift({0, -moved});
  return moved;
}

}  // namespace views
