// What the settings sheet's controls do to the overlay's state and the preferences: the
// navigation between pages, the appearance segment and the switches, each of which inverts one
// preference, saves the settings file and replaces the preferences global (whose observers apply
// launch at login, the tray item, the hot keys, the drop rail and the shelf). Main thread; the
// window's Shell calls them when it carries out the sheet's commands, and asks for the next frame.
#pragma once

#include <functional>
#include <string>

#include "kit/app.h"
#include "ui/core/prefs.h"
#include "ui/core/theme.h"
#include "ui/overlays/overlay_state.h"
#include "ui/overlays/settings/settings_frame.h"

namespace overlays {

// What a switch does to the preferences: inverts one of them.
using PrefFlip = std::function<void(prefs::Prefs&)>;

// A navigation entry's click: whatever the overlay held is released and the sheet shows `page`.
void open_settings_page(OverlayState& overlays, SettingsPage page);

// An appearance segment's click switches the theme (animated) when its darkness `dark` differs
// from the theme `now`; nothing otherwise. Nothing is stored.
bool appearance_differs(bool dark, const theme::Theme& now);

// A switch's click: `id` becomes the last flipped switch (its flip count one more than the last
// one's), then the preferences change by `flip`, are saved and replace the global.
void flip_switch(LastSwitch& last_switch, const std::string& id, const PrefFlip& flip,
                 kit::App& app);

// Whether the switch `id` plays its flip: it was flipped last and animations are on.
bool switch_animates(const LastSwitch& last_switch, const std::string& id, bool animations_on);

}  // namespace overlays
