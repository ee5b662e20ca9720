// The tiles' heights at a column width, each item's shape (tile_shape.h) at that width, and
// the items zipped with their layout points for the glides.
#include "ui/views/tile_heights.h"

#include "ui/views/tile_shape.h"

namespace views {

float tile_height(const records::Item& item, const model::ThumbMemo& thumbnails, float width) {
  const auto* found = thumbnails.find(item.id);
  const thumbs::Thumb* thumb = found && *found ? found->get() : nullptr;
  return shape_height(tile_shape(item, thumb), width);
}

std::vector<float> tile_heights(const std::vector<records::ItemPtr>& items,
                                const model::ThumbMemo& thumbs, float width) {
  std::vector<float> heights;
  heights.reserve(items.size());
  for (const records::ItemPtr& item : items) {
    heights.push_back(tile_height(*item, thumbs, width));
  }
  return heights;
}

std::vector<TilePoint> body_zip(const std::vector<records::ItemPtr>& items,
                                const std::vector<kit::Point>& points) {
  std::vector<TilePoint> zipped;
  zipped.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) zipped.emplace_back(items[i]->id, points[i]);
  return zipped;
}

}  // namespace views
