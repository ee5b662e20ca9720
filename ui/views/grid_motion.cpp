#include "ui/views/grid_motion.h"

#include <algorithm>
#include <cmath>

#include "kit/animation.h"

namespace views {

float Glide::progress(kit::Instant now) const {
  const double elapsed = now < start ? 0.0 : kit::to_milliseconds(now - start);
  return kit::ease_out_quint(static_cast<float>(std::min(elapsed / kTileGlideMs, 1.0)));
}

bool Glide::moving(kit::Instant now) const {
  return now < start + kit::milliseconds(kTileGlideMs);
}

kit::Point Glide::at(kit::Instant now) const {
  const float e = progress(now);
  return {from.x + (to.x - from.x) * e, from.y + (to.y - from.y) * e};
}

GridMotion::Placed GridMotion::place(const shell::Route& route, bool animations_on,
                                     const std::vector<TilePoint>& items, kit::Instant now) {
  if (!animations_on || !last_route_ || !(*last_route_ == route)) {
    last_route_ = route;
    glides_.clear();
  } else {
    for (const auto& [id, point] : items) {
      auto before = previous_.find(id);
      if (before == previous_.end()) continue;
      if (std::abs(point.x - before->second.x) <= kTileMoveThreshold &&
          std::abs(point.y - before->second.y) <= kTileMoveThreshold) {
        continue;
      }
      // From where the tile is shown now, so a retarget never jumps back to an old start.
      auto running = glides_.find(id);
      const kit::Point from = running != glides_.end() ? running->second.at(now) : before->second;
      glides_[id] = Glide{from, point, now};
    }
  }
  std::unordered_map<std::string, kit::Point> points;
  points.reserve(items.size());
  for (const auto& [id, point] : items) points.emplace(id, point);
  previous_ = std::move(points);
  Placed placed = current_positions(items, now);
  prune(now);
  return placed;
}

GridMotion::Placed GridMotion::current_positions(const std::vector<TilePoint>& items,
                                                 kit::Instant now) const {
  Placed placed;
  placed.points.reserve(items.size());
  for (const auto& [id, point] : items) {
    auto glide = glides_.find(id);
    if (glide != glides_.end() && glide->second.moving(now)) {
      placed.points.push_back(glide->second.at(now));
      placed.running = true;
    } else {
      placed.points.push_back(point);
    }
  }
  return placed;
}

void GridMotion::prune(kit::Instant now) {
  std::erase_if(glides_, [&](const auto& kv) {
    return !previous_.count(kv.first) || !kv.second.moving(now);
  });
}

}  // namespace views
