// The screens as the capture panels place themselves on them: frames in points with the origin
// at the bottom left of the first screen, y growing upwards (kit's own screens are top-down).
#pragma once

#include <vector>

#include "kit/geometry.h"

namespace macos {

struct ScreenFrames {
  kit::Bounds frame;
  kit::Bounds visible;
};
// Each screen's frame and visible frame in points, origin bottom left; the first screen first.
std::vector<ScreenFrames> screens();

}  // namespace macos
