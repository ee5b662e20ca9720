// The application's menu bar: seven menus of action items, each shown with its action's keystroke.
#pragma once

#include <vector>

#include "kit/menu.h"

namespace lib {

// The seven menus of the menu bar, in order, for kit::App::set_menus (installed after the key map,
// whose bindings give the keystroke shown beside each item). Registers the actions first
// (register_actions).
std::vector<kit::Menu> app_menus();

}  // namespace lib
