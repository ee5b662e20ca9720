// The window's own scroll glide (a tile brought into view), advanced once per frame on the
// handle it drives: the canvas board's when the board laid the tiles out, else the workspace's.
#include "ui/views/body_glide.h"

namespace views {

void step_scroll_glide(BodyState& body, const kit::ScrollHandle& workspace, kit::Window& window) {
  if (!body.glide) return;
  kit::ScrollHandle handle = body.glide_on_board ? body.canvas.scroll : workspace;
  if (body.glide->step(handle, window.frame_time())) {
    window.request_animation_frame();
  } else {
    body.glide.reset();
  }
}

}  // namespace views
