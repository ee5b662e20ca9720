// The heights of the shown tiles at one column width, in route order (logical pixels), and the
// items zipped with their layout points for the glides.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "kit/geometry.h"
#include "library/model.h"
#include "ui/model/library_model.h"

namespace views {

std::vector<float> tile_heights(const std::vector<model::ItemPtr>& items,
                                const model::ThumbMemo& thumbs, float width);
// Borrows the items' ids: valid while `items` is.
std::vector<std::pair<std::string_view, kit::Point>> body_zip(
    const std::vector<model::ItemPtr>& items, const std::vector<kit::Point>& points);

}  // namespace views
