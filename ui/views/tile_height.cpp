// How tall one tile is at a column width: the item's shape (tile_shape.h) at that width.
#include "ui/views/tile_heights.h"
#include "ui/views/tile_shape.h"

namespace views {

float tile_height(const model::Item& item, const model::ThumbMemo& thumbnails, float width) {
  const auto* found = thumbnails.find(item.id);
  const thumbs::Thumb* thumb = found && *found ? found->get() : nullptr;
  return shape_height(tile_shape(item, thumb), width);
}

}  // namespace views
