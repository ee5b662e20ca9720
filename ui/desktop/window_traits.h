// What windows ask of the desktop beyond kit's window options: windows drawn as the key window
// while another application keeps the focus (passive panels, the library window), and frames at
// the screen's highest rate. kit paints at the screen's own rate and X11 gives keys only to the
// focused window, so both are recorded (for the panels and tests) rather than acted on.
#pragma once

namespace kit {
class Window;
}

namespace desktop {

void set_reports_key(kit::Window& window, bool on);
bool reports_key(const kit::Window& window);
void set_high_frame_rate(kit::Window& window, bool on);
bool high_frame_rate(const kit::Window& window);

}  // namespace desktop
