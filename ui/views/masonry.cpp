/*
 * Packs tiles in one greedy pass, scanning the columns' running heights for each tile.
 */
#include "ui/views/masonry.h"

#include <algorithm>

namespace views {

std::vector<std::vector<size_t>> masonry(const std::vector<float>& heights, size_t columns,
                                         float gap) {
  const size_t n = std::max<size_t>(columns, 1);
  std::vector<std::vector<size_t>> lists(n);
  for (auto& list : lists) list.reserve(heights.size() / n + 1);
  std::vector<float> running(n, 0.f);
  for (size_t i = 0; i < heights.size(); ++i) {
    size_t pick = 0;
    for (size_t c = 1; c < n; ++c) {
      if (running[c] < running[pick]) pick = c;
    }
    lists[pick].push_back(i);
    // With heights 100, 50, 30, gap 10 and two columns, the columns reach 110 and 60, so the third
    // tile joins the second.
    running[pick] += gap + heights[i];
  }
  return lists;
}

}  // namespace views
