// The settings sheet's ten switches, each bound to one boolean preference, and the switch
// control drawn for one of them. Main thread, during a render of the window's Shell.
#pragma once

#include <array>
#include <string_view>

#include "kit/element.h"
#include "ui/core/prefs.h"
#include "ui/core/theme.h"
#include "ui/shell/shell.h"

namespace overlays {

// A switch's id and the preference it inverts.
struct SwitchPref {
  std::string_view id;
  bool prefs::Prefs::*field;
};

inline constexpr std::array<SwitchPref, 10> kSwitchPrefs{{
    {"pref-login", &prefs::Prefs::launchAtLogin},
    {"pref-menubar", &prefs::Prefs::menuBarIcon},
    {"pref-ring", &prefs::Prefs::ringEnabled},
    {"pref-ring-mod", &prefs::Prefs::ringRequireModifier},
    {"pref-ring-web", &prefs::Prefs::ringBrowsersOnly},
    {"pref-shelf", &prefs::Prefs::shelfEnabled},
    {"pref-shelf-edge", &prefs::Prefs::shelfEdgeTrigger},
    {"pref-shelf-pin", &prefs::Prefs::shelfPinned},
    {"pref-ai", &prefs::Prefs::instantAi},
    {"pref-meaning", &prefs::Prefs::searchByMeaning},
}};

// The preference of the switch `id`; a switch not in the table has none.
const SwitchPref* switch_pref(std::string_view id);

// The switch `id` showing its preference in `current`; a click flips it (flip_switch).
kit::Element pref_switch(const shell::Shell& shell, std::string_view id,
                         const prefs::Prefs& current, const theme::Theme& theme,
                         shell::Shell::Cx& cx);

}  // namespace overlays
