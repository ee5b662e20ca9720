// Screens of the desktop and the pointer, in screen coordinates: logical pixels of the virtual
// desktop, origin at the top-left corner of the primary screen, y growing downwards.
#pragma once

#include <string>
#include <vector>

#include "kit/geometry.h"

namespace kit {

struct Screen {
  std::string name;
  Bounds frame;      // the whole screen
  Bounds work_area;  // without the system's panels, docks and task bars
  float scale_factor = 1;
};

// The screens as the system lists them, the primary one first; empty when there are none.
std::vector<Screen> qt_screens();
// Where the pointer is.
Point qt_pointer_location();

// The screen whose frame holds the point; nullptr when none does.
const Screen* screen_at(const std::vector<Screen>& screens, Point p);

}  // namespace kit
