// The window's own scroll glide (a tile brought into view), advanced once per frame.
#pragma once

#include "kit/scroll.h"
#include "kit/window.h"
#include "ui/views/body_state.h"

namespace views {

// Smooth scrolling: advances the body's `glide` one frame on the handle it drives (the canvas
// board's when the board laid the tiles out, else `workspace`, the workspace's), asking for
// frames while it moves and dropping it when it ends.
void step_scroll_glide(BodyState& body, const kit::ScrollHandle& workspace, kit::Window& window);

}  // namespace views
