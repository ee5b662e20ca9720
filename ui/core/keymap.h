// The application's key map: the keystrokes of the actions and where each applies.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/keymap.h"

namespace core {

// The key bindings of the application, in order, for kit::App::bind_keys. The contexts are
// "Shell" (a library window's root view), "Overlay" (what the window's overlay slot holds: a
// menu, a sheet, the picker or the in-window launcher, which has the keys while it shows) and
// "Input" (a focused text input). Registers the actions first (register_actions), so that every
// action is known before the key map is installed.
std::vector<kit::KeyBinding> bind_keys();

// The keystroke of the action's binding in this key map: the binding written `keystroke` when one
// is given (the "i" of ToggleInfo, whose first binding is "]"), else the first. Nothing when the
// key map binds the action to no such keystroke.
std::optional<kit::Keystroke> bound_keystroke(const kit::Action& action,
                                              std::string_view keystroke = {});

// The text a key cap in a window shows for the action's binding that `bound_keystroke` finds
// (`kit::Keystroke::display`, as the menu bar shows it: "Ctrl+Shift+S", "Return"): the binding
// written `keystroke` when one is given, else the first. Empty when the key map binds the action
// to no such keystroke.
std::string cap_text(const kit::Action& action, std::string_view keystroke = {});
// The same text for a key that a view handles itself, written as in a binding ("ctrl-enter" gives
// "Ctrl+Return"); empty for a text that is not a keystroke.
std::string cap_text(std::string_view keystroke);

}  // namespace core
