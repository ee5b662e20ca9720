// The preview's opening and closing morph: the picture flies between an item's tile and the
// preview stage. Rectangles are window coordinates in logical pixels.
#pragma once

#include <optional>
#include <string>

#include "kit/clock.h"
#include "kit/geometry.h"

namespace preview_fx {

struct PreviewFx {
  std::string item_id;
  std::optional<std::string> picture;  // the thumbnail that flies; none for notes
  float aspect = 1;                    // width / height of the picture
  bool closing = false;
  bool from_tile = false;  // the item had a visible tile when the morph began
  kit::Instant start;
  kit::Bounds rect;  // where the flight starts
  float radius = 0;
  float opacity = 1;
};

}  // namespace preview_fx
