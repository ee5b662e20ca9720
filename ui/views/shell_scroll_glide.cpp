// The window's own scroll glide (a tile brought into view), advanced once per frame on the
// handle it drives: the canvas board's when the board laid the tiles out, else the workspace's.
#include "ui/shell/shell.h"

namespace shell {

void Shell::step_scroll_glide(kit::Window& window) {
  if (!body.glide) return;
  kit::ScrollHandle handle = body.glide_on_board ? body.canvas.scroll : scroll_handles.workspace;
  if (body.glide->step(handle, window.frame_time())) {
    window.request_animation_frame();
  } else {
    body.glide.reset();
  }
}

}  // namespace shell
