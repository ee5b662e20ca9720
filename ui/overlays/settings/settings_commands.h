// What the settings sheet asks of the library window when the user acts on it: one small command
// for each control that reaches the window, the `SettingsCommand` variant of them all, and
// `SettingsSend`, through which a frame's listeners hand a command to the window. The window
// (its Shell, ui/shell/shell_settings_commands.cpp) makes the `SettingsSend` once a frame and
// carries each command out with its own state when the event comes. The controls that reach only
// the application (the provider card's "Use", "Sign In…", a download page, "Remove", the library
// folder) keep their plain listeners.
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "kit/element.h"
#include "kit/input.h"
#include "ui/core/prefs.h"
#include "ui/overlays/settings/settings_page.h"

namespace kit {
class App;
class Window;
}  // namespace kit

namespace overlays {

// The close button: the overlay closes.
struct CloseSettings {};
// A navigation entry: the sheet shows `page`.
struct ShowSettingsPage {
  SettingsPage page;
};
// An appearance segment: the theme of that darkness.
struct PickAppearance {
  bool dark = false;
};
// A switch: `id` flipped, inverting the preference `field`.
struct FlipSwitch {
  std::string id;
  bool prefs::Prefs::*field = nullptr;
};
// The API key's "Save".
struct SaveApiKey {};
// "Import from Orlith…".
struct ImportOrlith {};
// The Support page's row: the keyboard-shortcuts sheet.
struct ShowShortcuts {};

using SettingsCommand = std::variant<CloseSettings, ShowSettingsPage, PickAppearance, FlipSwitch,
                                     SaveApiKey, ImportOrlith, ShowShortcuts>;

// Hands a command to the window, from a listener of this frame's elements.
using SettingsSend = std::function<void(const SettingsCommand&, kit::Window&, kit::App&)>;

// A click listener that sends `command` (settings_commands.cpp).
kit::Handler<kit::ClickEvent> settings_click(const SettingsSend& send, SettingsCommand command);

}  // namespace overlays
