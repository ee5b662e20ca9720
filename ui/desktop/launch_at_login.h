// Launch at login as the rest of the program asks for it: the running program's autostart
// entry (ui/desktop/autostart.h) made to match the switch.
#pragma once

#include "library/util/error.h"

namespace macos {

// Writes or removes the autostart entry of the running program.
util::Status set_launch_at_login(bool on);

}  // namespace macos
