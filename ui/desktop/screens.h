// The screens and the pointer as the capture panels place themselves: kit's screen coordinates
// (logical px, origin at the primary screen's top-left, y down), the primary screen first.
#pragma once

#include <vector>

#include "kit/geometry.h"

namespace desktop {

struct ScreenFrames {
  kit::Bounds frame;
  kit::Bounds visible;  // without the desktop's panels, docks and task bars
};
// Each screen's frame and work area; empty when there are none.
std::vector<ScreenFrames> screens();
// Where the pointer is.
kit::Point mouse_location();

}  // namespace desktop
