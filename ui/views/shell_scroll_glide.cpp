// The window's own scroll glide (a tile brought into view), advanced once per frame.
#include "ui/shell/shell.h"

namespace shell {

void Shell::step_scroll_glide(kit::Window& window) {
  if (!glide) return;
  // The canvas board's handle joins here once the board keeps one; until then a glide aimed at
  // the board has no handle to move and ends.
  if (glide_on_board) {
    glide.reset();
    return;
  }
  if (glide->step(scroll_handles.workspace, window.frame_time())) {
    window.request_animation_frame();
  } else {
    glide.reset();
  }
}

}  // namespace shell
