// The heights of the shown tiles at one column width, in route order (logical pixels), and the
// items zipped with their layout points for the glides.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "kit/geometry.h"
#include "library/records.h"
#include "ui/model/library_model.h"
#include "ui/views/grid_motion.h"

namespace views {

// The height of an item's tile at a column width (logical px).
float tile_height(const records::Item& item, const model::ThumbMemo& thumbnails, float width);
// The heights of `items`' tiles at a column width.
std::vector<float> tile_heights(const std::vector<records::ItemPtr>& items,
                                const model::ThumbMemo& thumbs, float width);
// The items' ids with their layout points, in route order, for the glides.
std::vector<TilePoint> body_zip(const std::vector<records::ItemPtr>& items,
                                const std::vector<kit::Point>& points);

}  // namespace views
