// What the settings sheet's controls do: the navigation between pages, the appearance segment
// and the switches, each of which inverts one preference, saves the settings file and replaces
// the preferences global (whose observers apply launch at login, the tray item, the hot keys,
// the drop rail and the shelf). Main thread, inside an update of the window's Shell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/core/prefs.h"
#include "ui/shell/shell.h"

namespace overlays {

// What a switch does to the preferences: inverts one of them.
using PrefFlip = std::function<void(prefs::Prefs&)>;

// A navigation entry's click: whatever the overlay held is released and the sheet shows `page`.
void open_settings_page(shell::Shell& shell, SettingsPage page, shell::Shell::Cx& cx);

// An appearance segment's click: switches the theme (animated) when its darkness differs from
// `dark`; nothing otherwise. Nothing is stored.
void pick_appearance(shell::Shell& shell, bool dark, shell::Shell::Cx& cx);

// A switch's click: `id` becomes the last flipped switch (its flip count one more than the last
// one's), then the preferences change by `flip`, are saved and replace the global.
void flip_switch(shell::Shell& shell, const std::string& id, const PrefFlip& flip,
                 shell::Shell::Cx& cx);
// The General page's switches that reach the desktop.
void flip_launch_at_login(shell::Shell& shell, shell::Shell::Cx& cx);
void flip_menu_bar_icon(shell::Shell& shell, shell::Shell::Cx& cx);

// Whether the switch `id` plays its flip: it was flipped last and animations are on.
bool switch_animates(const shell::Shell& shell, const std::string& id);

}  // namespace overlays
