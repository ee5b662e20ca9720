// The application's key map: the keystrokes of the actions and where each applies.
#pragma once

#include <vector>

#include "kit/keymap.h"

namespace lib {

// The 54 key bindings of the application, in order, for kit::App::bind_keys. The contexts are
// "Shell" (a library window's root view), "Launcher" (the launcher view) and "Input" (a focused
// text input). Registers the actions first (register_actions), so that every action is known
// before the key map is installed.
std::vector<kit::KeyBinding> bind_keys();

}  // namespace lib
