/*
 * Forwards the launch-at-login switch to `desktop`, returning its status unchanged.
 */
#include "ui/desktop/launch_at_login.h"

#include "ui/desktop/autostart.h"

namespace macos {

util::Status set_launch_at_login(bool on) {
  return desktop::set_launch_at_login(on);
}

}  // namespace macos
