// The masonry packing of the cards view and of each timeline day: equal columns, each tile put
// in the column that is shortest so far. Heights and gaps are logical pixels.
#pragma once

#include <cstddef>
#include <vector>

namespace views {

// One list of indices into `heights` per column (ascending), `columns` lists (at least 1): each
// height goes to the column with the smallest running height, ties to the leftmost; a column's
// running height grows by gap + height per tile.
std::vector<std::vector<size_t>> masonry(const std::vector<float>& heights, size_t columns,
                                         float gap);

}  // namespace views
