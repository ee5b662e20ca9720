// The status item (the tray icon) and its menu: whether it shows, and the channel of the
// entries picked in its menu. This desktop shows none yet; the state is kept all the same.
#pragma once

#include <cstdint>

#include "ui/core/channel.h"

namespace macos {

// The status menu's choices: 0 library, 1 launcher, 2 shelf, 3 screenshot, 4 settings, 5 quit.
using StatusChoice = uint8_t;
// A new channel of picked status-menu entries; its sender replaces any earlier one.
channel::Receiver<StatusChoice> status_item_events();
// Sends a choice as the status menu would; false when no receiver was asked for.
bool pick_status_choice(StatusChoice choice);
void show_status_item(bool shown);
bool status_item_shown();

}  // namespace macos
