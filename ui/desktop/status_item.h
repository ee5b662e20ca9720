// The status item: a tray icon (freedesktop status notifier, through Qt) with the application's
// menu, and the channel of the choices picked in it. Without a tray host on the
// desktop it is logged once and skipped; its wanted state is kept all the same.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/channel.h"

class QMenu;

namespace desktop {

// The status menu's choices: 0 library, 1 launcher, 2 shelf, 3 screenshot, 4 settings, 5 quit.
using StatusChoice = uint8_t;

// A new channel of picked status-menu rows; its sender replaces (and ends) any earlier one.
channel::Receiver<StatusChoice> status_item_events();
// Sends the choice of the row at `position` (0 to 6) as a pick in the menu would; the
// separator (4) and positions past the end send nothing. False when nothing was sent.
bool pick_status_row(int position);
// Sends a choice as the status menu would; false when no receiver was asked for.
bool pick_status_choice(StatusChoice choice);

// Shows the tray icon with its menu, or removes it. Showing twice keeps one icon.
void show_status_item(bool shown);
// What was last asked for.
bool status_item_shown();
// True when an icon is on the desktop's tray now.
bool status_item_on_tray();
// True when the desktop has a tray host to show the icon.
bool status_item_available();

// The rows' titles in menu order, the separator as an empty text.
std::vector<std::string> status_menu_titles();
// A new menu of the rows, owned by the caller; picking a row sends its choice.
QMenu* make_status_menu();

}  // namespace desktop
