/*
 * Reduces kit's screen list to frame and work-area pairs, keeping its order, and passes on the
 * pointer's position.
 */
#include "ui/desktop/screens.h"

#include "kit/screen.h"

namespace desktop {

std::vector<ScreenFrames> screens() {
  std::vector<ScreenFrames> out;
  for (const kit::Screen& s : kit::qt_screens()) out.push_back({s.frame, s.work_area});
  return out;
}

kit::Point mouse_location() {
  return kit::qt_pointer_location();
}

}  // namespace desktop
