// What a library window asks of the desktop beyond kit's window options: keys reported to it
// as to a key window, and frames at the screen's highest rate. Both are already so here.
#pragma once

namespace kit {
class Window;
}

namespace macos {

void set_reports_key(kit::Window& window, bool on);
void set_high_frame_rate(kit::Window& window, bool on);

}  // namespace macos
