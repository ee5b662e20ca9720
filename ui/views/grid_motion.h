// The tiles' glides between two layouts of the cards view. Stand-in until the glides land: every
// tile shows at its layout point at once.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "kit/clock.h"
#include "kit/geometry.h"
#include "ui/shell/route.h"

namespace views {

struct Placed {
  std::vector<kit::Point> points;  // the displayed point of every item, in input order
  bool running = false;            // some glide still moves
};

class GridMotion {
 public:
  Placed place(const shell::Route&, bool, const std::vector<std::pair<std::string_view, kit::Point>>& items,
               kit::Instant) {
    Placed out;
    out.points.reserve(items.size());
    for (const auto& item : items) out.points.push_back(item.second);
    return out;
  }
};

}  // namespace views
