#include "ui/desktop/screens.h"

#include "kit/screen.h"

namespace macos {

std::vector<ScreenFrames> screens() {
  std::vector<ScreenFrames> out;
  const auto list = kit::qt_screens();
  if (list.empty()) return out;
  // Points from the bottom of the first screen upwards.
  const kit::Bounds& first = list.front().frame;
  const float bottom = first.origin.y + first.size.height;
  auto flip = [&](const kit::Bounds& r) {
    return kit::Bounds{{r.origin.x, bottom - (r.origin.y + r.size.height)}, r.size};
  };
  for (const kit::Screen& s : list) out.push_back({flip(s.frame), flip(s.work_area)});
  return out;
}

}  // namespace macos
