// What a tile's height depends on besides the column width, reduced to one small record per
// item, so that the heights of every shown tile at a new width are plain arithmetic, or for a
// note a count of the lines its text wraps to. Heights are logical pixels; aspects are
// width / height.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "library/records.h"
#include "library/thumbs.h"

namespace views {

struct TileShape {
  enum class Rule : uint8_t {
    Fixed,        // `value` is the height whatever the width
    Picture,      // a picture of (clamped) aspect `value`
    PictureBand,  // a link's picture of aspect `value` with its caption band under it
    FilePicture,  // a file's picture of aspect `value`, never below the file floor
    Note,         // a note showing `text`
  };
  Rule rule = Rule::Fixed;
  float value = 0;
  // A note's text, viewed in its item: the shape lives no longer than the item it was made of.
  std::string_view text;
};

// The shape of `item`'s tile; `thumb` is its thumbnail record, null when it has none.
TileShape tile_shape(const records::Item& item, const thumbs::Thumb* thumb);
// The tile's height at column width `width`.
float shape_height(TileShape shape, float width);
// The heights of `shapes` at `width`, written into `out` (resized to match).
void shape_heights(const std::vector<TileShape>& shapes, float width, std::vector<float>& out);

}  // namespace views
