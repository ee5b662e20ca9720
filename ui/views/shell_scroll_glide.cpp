// The window's own scroll glide (a tile brought into view), advanced once per frame on the
// handle it drives: the canvas board's when the board laid the tiles out, else the workspace's.
#include "ui/views/shell_scroll_glide.h"

#include "ui/shell/shell.h"

namespace views {

void step_scroll_glide(shell::Shell& shell, kit::Window& window) {
  BodyState& body = shell.body;
  if (!body.glide) return;
  kit::ScrollHandle handle =
      body.glide_on_board ? body.canvas.scroll : shell.scroll_handles.workspace;
  if (body.glide->step(handle, window.frame_time())) {
    window.request_animation_frame();
  } else {
    body.glide.reset();
  }
}

}  // namespace views
