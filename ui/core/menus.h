// The application's menu bar, laid out as on the Linux desktop (Quit last in File, Settings last
// in Edit, About in Help): menus of action items, each labelled by its action's facts (or by the
// menu where it says something else) and shown with its action's keystroke.
#pragma once

#include <vector>

#include "kit/menu.h"

namespace core {

// The menus of the menu bar, in order, for kit::App::set_menus (installed after the key map,
// whose bindings give the keystroke shown beside each item). Registers the actions first
// (register_actions).
std::vector<kit::Menu> app_menus();

}  // namespace core
