// How tall one tile is at a column width: the item's shape (tile_shape.h) at that width.
#include "ui/shell/shell.h"
#include "ui/views/tile_shape.h"

namespace shell {

float Shell::tile_height(const model::Item& item, const model::ThumbMemo& thumbnails, float width) {
  const auto* found = thumbnails.find(item.id);
  const thumbs::Thumb* thumb = found && *found ? found->get() : nullptr;
  return views::shape_height(views::tile_shape(item, thumb), width);
}

}  // namespace shell
