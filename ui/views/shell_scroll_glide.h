// The window's own scroll glide (a tile brought into view), advanced once per frame.
#pragma once

#include "kit/window.h"

namespace shell {
class Shell;
}

namespace views {

// Smooth scrolling: advances the body's `glide` one frame on the handle it drives (the canvas
// board's when the board laid the tiles out, else the workspace's), asking for frames while it
// moves and dropping it when it ends.
void step_scroll_glide(shell::Shell& shell, kit::Window& window);

}  // namespace views
