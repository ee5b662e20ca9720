#include "ui/views/tile_heights.h"

namespace views {

std::vector<float> tile_heights(const std::vector<model::ItemPtr>& items,
                                const model::ThumbMemo& thumbs, float width) {
  std::vector<float> heights;
  heights.reserve(items.size());
  for (const model::ItemPtr& item : items) {
    heights.push_back(tile_height(*item, thumbs, width));
  }
  return heights;
}

std::vector<TilePoint> body_zip(const std::vector<model::ItemPtr>& items,
                                const std::vector<kit::Point>& points) {
  std::vector<TilePoint> zipped;
  zipped.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) zipped.emplace_back(items[i]->id, points[i]);
  return zipped;
}

}  // namespace views
