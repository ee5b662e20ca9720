// The preview's paging strip: the row of neighbouring items a swipe drags and lets settle.
// Positions are item indices of the route (fractional while moving); widths logical pixels.
#pragma once

#include <string>

namespace preview_strip {

struct StripState {
  std::string item_id;
  double position = 0;
  float page_width = 0;
  float drag_offset = 0;  // in pages
  float motion = 0;       // 0 at rest, 1 at full speed
};

}  // namespace preview_strip
