#include "ui/desktop/window_traits.h"

namespace macos {

void set_reports_key(kit::Window&, bool) {
  // Windows here take the keyboard in the ordinary way.
}

void set_high_frame_rate(kit::Window&, bool) {
  // kit paints at the screen's own rate.
}

}  // namespace macos
