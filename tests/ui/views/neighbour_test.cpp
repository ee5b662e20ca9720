#include "ui/views/neighbour.h"

#include <gtest/gtest.h>

namespace {

using views::Direction;
using views::Spot;
using views::Spots;

Spots spots(std::initializer_list<Spot> rects) {
  Spots out;
  for (const Spot& r : rects) out.emplace_back(std::string_view{}, r);  // moves read the rectangles alone
  return out;
}

TEST(Neighbour, PicksTheNearestTileThatWay) {
  // The list view: rows of width 1 at x 16, 34 high.
  const Spots list = spots({{16, 0, 1, 34}, {16, 34, 1, 34}, {16, 68, 1, 34}});
  // Two masonry columns: a short tile over a tall gap in the first, a tile of the second column
  // starting just below the short one.
  const Spots masonry = spots({{0, 0, 100, 60}, {112, 0, 100, 60}, {112, 72, 100, 100},
                               {0, 172, 100, 100}});
  // Mirror candidates below the current tile, the right one first in route order.
  const Spots mirror = spots({{100, 0, 50, 50}, {160, 200, 50, 50}, {40, 200, 50, 50}});
  // Same score below, the better aligned one later in route order.
  const Spots aligned = spots({{0, 0, 100, 100}, {20, 110, 200, 50}, {0, 110, 100, 50}});
  // Overlaps in the direction of travel: 1 px is too much, 0.4 px is rounding.
  const Spots overlap = spots({{0, 0, 100, 100}, {0, 99, 100, 100}});
  const Spots touching = spots({{0, 0, 100, 100}, {0, 99.6f, 100, 100}});

  struct Case {
    const char* what;
    const Spots& rects;
    size_t current;
    Direction direction;
    std::optional<size_t> expected;
  };
  const Case cases[] = {
      {"list: left finds nothing", list, 1, Direction::Left, std::nullopt},
      {"list: right finds nothing", list, 1, Direction::Right, std::nullopt},
      {"list: up moves one row", list, 1, Direction::Up, 0},
      {"list: down moves one row", list, 1, Direction::Down, 2},
      {"list: down from the last row", list, 2, Direction::Down, std::nullopt},
      {"masonry: down stays in its column", masonry, 0, Direction::Down, 3},
      {"masonry: right from the tall tile", masonry, 3, Direction::Right, 2},
      {"masonry: up from the second column", masonry, 2, Direction::Up, 1},
      {"masonry: left to the nearer row", masonry, 1, Direction::Left, 0},
      {"mirror: the earlier in route order", mirror, 0, Direction::Down, 1},
      {"equal scores: the better aligned", aligned, 0, Direction::Down, 2},
      {"overlap by 1 px is not beyond", overlap, 0, Direction::Down, std::nullopt},
      {"overlap by 0.4 px counts as touching", touching, 0, Direction::Down, 1},
      {"an index past the end", list, 3, Direction::Up, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(views::neighbour(c.rects, c.current, c.direction), c.expected) << c.what;
  }
}

}  // namespace
