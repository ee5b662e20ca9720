#include "ui/views/grid_motion.h"

#include <algorithm>
#include <cmath>
#include <string_view>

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

LayoutIds copied_layout_ids(std::vector<std::string> ids) {
  struct Held {
    std::vector<std::string> texts;
    std::vector<std::string_view> ids;
  };
  auto held = std::make_shared<Held>();
  held->texts = std::move(ids);
  held->ids.assign(held->texts.begin(), held->texts.end());
  return LayoutIds(held, &held->ids);
}

GridMotion::Placed GridMotion::place(const views::Route& route, bool animations_on,
                                     const std::vector<TilePoint>& items, kit::Instant now) {
  std::vector<std::string> ids;
  std::vector<kit::Point> points;
  ids.reserve(items.size());
  points.reserve(items.size());
  for (const auto& [id, point] : items) {
    ids.push_back(id);
    points.push_back(point);
  }
  return place(route, animations_on, copied_layout_ids(std::move(ids)), points, now);
}

void GridMotion::drop_glides() {
  for (size_t i : gliding_at_) gliding_[i] = 0;
  gliding_at_.clear();
}

size_t GridMotion::remap(const LayoutIds& ids) {
  const size_t n = ids->size();
  size_t arrived = 0;
  std::vector<kit::Point> previous(n);
  std::vector<uint8_t> had(n, 0);
  // Glides are made room for once one is carried over: a first layout has none.
  std::vector<Glide> glides;
  std::vector<uint8_t> gliding(n, 0);
  std::vector<size_t> gliding_at;
  if (ids_) {
    std::unordered_map<std::string_view, size_t> at;
    at.reserve(ids_->size());
    // The first of equal ids wins, as a map keyed by id would keep it.
    for (size_t j = 0; j < ids_->size(); ++j) at.emplace((*ids_)[j], j);
    for (size_t i = 0; i < n; ++i) {
      const auto found = at.find((*ids)[i]);
      if (found == at.end()) {
        ++arrived;
        continue;
      }
      const size_t j = found->second;
      previous[i] = previous_[j];
      had[i] = had_previous_[j];
      if (gliding_[j]) {
        if (glides.empty()) glides.resize(n);
        glides[i] = glides_[j];
        gliding[i] = 1;
        gliding_at.push_back(i);
      }
    }
  }
  ids_ = ids;
  // The positions moved: what was laid is told by `had` alone.
  laid_ = 0;
  placed_is_layout_ = false;
  had_all_ = std::find(had.begin(), had.end(), uint8_t{0}) == had.end();
  previous_ = std::move(previous);
  had_previous_ = std::move(had);
  glides_ = std::move(glides);
  gliding_ = std::move(gliding);
  gliding_at_ = std::move(gliding_at);
  return arrived;
}

const GridMotion::Placed& GridMotion::place(const views::Route& route, bool animations_on,
                                            const LayoutIds& ids,
                                            const std::vector<kit::Point>& points, kit::Instant now,
                                            const std::optional<GlideBand>& band, size_t laid) {
  const size_t arrived = ids != ids_ ? remap(ids) : 0;
  const size_t all = ids->size();
  // The tiles from `n` on are not laid: they stand where they stood, and glide from nowhere.
  const size_t n = std::min(laid, all);
  // The tiles before `first` stand where they stood (a change deep in a large library leaves
  // most of them): only those from it on are looked at and written. Those laid only now are
  // written too.
  const auto end = previous_.begin() + static_cast<std::ptrdiff_t>(std::min(n, previous_.size()));
  const auto differs = std::mismatch(previous_.begin(), end, points.begin());
  const size_t first = std::min(static_cast<size_t>(differs.first - previous_.begin()), laid_);
  const bool had_laid = laid_ >= n;
  laid_ = n;
  // A frame that only scrolled: nothing moved and nothing glides, so the last result stands
  // (over a large library this skips copying every point twice a frame).
  if (placed_is_layout_ && gliding_at_.empty() && first >= n && had_laid) {
    if (!last_route_ || !(*last_route_ == route)) last_route_ = route;
    return placed_;
  }
  if (!animations_on || !last_route_ || !(*last_route_ == route) ||
      arrived > kMostGlidingArrivals) {
    last_route_ = route;
    drop_glides();
  } else {
    for (size_t i = first; i < n; ++i) {
      if (!had_previous_[i]) continue;
      const kit::Point point = points[i];
      const kit::Point before = previous_[i];
      if (std::abs(point.x - before.x) <= kTileMoveThreshold &&
          std::abs(point.y - before.y) <= kTileMoveThreshold) {
        continue;
      }
      if (!gliding_[i] && band && !band->holds(before.y) && !band->holds(point.y)) continue;
      // From where the tile is shown now, so a retarget never jumps back to an old start.
      const kit::Point from = gliding_[i] ? glides_[i].at(now) : before;
      if (!gliding_[i]) {
        gliding_[i] = 1;
        gliding_at_.push_back(i);
      }
      if (glides_.size() != n) glides_.resize(n);
      glides_[i] = Glide{from, point, now};
    }
  }
  const auto from_first = [&](auto& to) {
    std::copy(points.begin() + static_cast<std::ptrdiff_t>(first),
              points.begin() + static_cast<std::ptrdiff_t>(n),
              to.begin() + static_cast<std::ptrdiff_t>(first));
  };
  from_first(previous_);
  if (!had_all_ || n < all) {
    had_previous_.assign(all, 1);
    std::fill(had_previous_.begin() + static_cast<std::ptrdiff_t>(n), had_previous_.end(), 0);
    had_all_ = n == all;
  }

  placed_.running = false;
  if (placed_is_layout_ && placed_.points.size() == all) {
    from_first(placed_.points);
  } else {
    placed_.points.assign(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(all));
  }
  placed_is_layout_ = gliding_at_.empty();
  for (size_t i : gliding_at_) {
    if (glides_[i].moving(now)) {
      placed_.points[i] = glides_[i].at(now);
      placed_.running = true;
    }
  }
  prune(now);
  return placed_;
}

GridMotion::Placed GridMotion::current_positions(const std::vector<TilePoint>& items,
                                                 kit::Instant now) const {
  std::unordered_map<std::string_view, size_t> at;
  if (ids_) {
    // The first of equal ids wins, as in `remap`.
    at.reserve(gliding_at_.size());
    std::vector<size_t> in_order = gliding_at_;
    std::sort(in_order.begin(), in_order.end());
    for (size_t j : in_order) at.emplace((*ids_)[j], j);
  }
  Placed placed;
  placed.points.reserve(items.size());
  for (const auto& [id, point] : items) {
    const auto found = at.find(id);
    if (found != at.end() && glides_[found->second].moving(now)) {
      placed.points.push_back(glides_[found->second].at(now));
      placed.running = true;
    } else {
      placed.points.push_back(point);
    }
  }
  return placed;
}

void GridMotion::shift(float dy) {
  for (kit::Point& point : previous_) point.y += dy;
  for (size_t i : gliding_at_) {
    glides_[i].from.y += dy;
    glides_[i].to.y += dy;
  }
  placed_is_layout_ = false;
}

void GridMotion::prune(kit::Instant now) {
  const auto ended = std::remove_if(gliding_at_.begin(), gliding_at_.end(), [&](size_t i) {
    if (glides_[i].moving(now)) return false;
    gliding_[i] = 0;
    return true;
  });
  gliding_at_.erase(ended, gliding_at_.end());
}

const std::unordered_map<std::string, Glide>& GridMotion::glides() const {
  glides_by_id_.clear();
  // The first of equal ids wins, as in `remap`.
  std::vector<size_t> in_order = gliding_at_;
  std::sort(in_order.begin(), in_order.end());
  for (size_t i : in_order) glides_by_id_.emplace((*ids_)[i], glides_[i]);
  return glides_by_id_;
}

}  // namespace views
