// Keyboard navigation between laid-out tiles.
#include "ui/views/neighbour.h"

#include <algorithm>
#include <cmath>
#include <compare>

namespace views {

namespace {

// Rectangles that touch, or overlap by rounding, still count as lying beyond.
constexpr float kEdgeTolerance = 0.5f;
// A tile off to the side costs this much per pixel of miss, against one per pixel of gap.
constexpr float kOffsetWeight = 2;

bool before(float a, float b) { return std::strong_order(a, b) < 0; }

}  // namespace

std::optional<size_t> neighbour(const std::vector<std::pair<std::string_view, Spot>>& spots,
                                size_t current, Direction direction) {
  if (current >= spots.size()) return std::nullopt;
  const Spot& from = spots[current].second;
  const float right = from.x + from.width;
  const float bottom = from.y + from.height;
  const float cx = from.x + from.width / 2;
  const float cy = from.y + from.height / 2;
  const bool sideways = direction == Direction::Left || direction == Direction::Right;

  std::optional<size_t> best;
  float best_score = 0;
  float best_alignment = 0;
  for (size_t i = 0; i < spots.size(); ++i) {
    if (i == current) continue;
    const Spot& s = spots[i].second;
    float gap = 0;
    switch (direction) {
      case Direction::Left:
        if (s.x + s.width > from.x + kEdgeTolerance) continue;
        gap = from.x - (s.x + s.width);
        break;
      case Direction::Right:
        if (s.x < right - kEdgeTolerance) continue;
        gap = s.x - right;
        break;
      case Direction::Up:
        if (s.y + s.height > from.y + kEdgeTolerance) continue;
        gap = from.y - (s.y + s.height);
        break;
      case Direction::Down:
        if (s.y < bottom - kEdgeTolerance) continue;
        gap = s.y - bottom;
        break;
    }
    float offset = 0;
    float alignment = 0;
    if (sideways) {
      offset = std::max({s.y - cy, cy - (s.y + s.height), 0.0f});
      alignment = std::abs(s.y + s.height / 2 - cy);
    } else {
      offset = std::max({s.x - cx, cx - (s.x + s.width), 0.0f});
      alignment = std::abs(s.x + s.width / 2 - cx);
    }
    const float score = std::max(gap, 0.0f) + kOffsetWeight * offset;
    // Strictly better only, so the earlier of two equal candidates stays.
    const bool better = !best || before(score, best_score) ||
                        (std::strong_order(score, best_score) == 0 &&
                         before(alignment, best_alignment));
    if (better) {
      best = i;
      best_score = score;
      best_alignment = alignment;
    }
  }
  return best;
}

}  // namespace views
