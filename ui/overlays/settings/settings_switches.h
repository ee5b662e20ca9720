// The settings sheet's switches, each bound to one boolean preference on one page, and the switch
// control drawn for one of them. Main thread, during a render of the window's Shell.
#pragma once

#include <array>
#include <string_view>

#include "kit/element.h"
#include "ui/core/prefs.h"
#include "ui/overlays/settings/settings_page.h"
#include "ui/overlays/settings/settings_pages.h"

namespace overlays {

// A switch's id, the page it is on and the preference it inverts.
struct SwitchPref {
  std::string_view id;
  SettingsPage page;
  bool prefs::Prefs::*field;
};

inline constexpr std::array kSwitchPrefs{
    SwitchPref{"pref-login", SettingsPage::General, &prefs::Prefs::launchAtLogin},
    SwitchPref{"pref-menubar", SettingsPage::General, &prefs::Prefs::menuBarIcon},
    SwitchPref{"pref-ring", SettingsPage::CollectFind, &prefs::Prefs::railEnabled},
    SwitchPref{"pref-ring-mod", SettingsPage::CollectFind, &prefs::Prefs::railRequireModifier},
    SwitchPref{"pref-ring-web", SettingsPage::CollectFind, &prefs::Prefs::railBrowsersOnly},
    SwitchPref{"pref-shelf", SettingsPage::CollectFind, &prefs::Prefs::shelfEnabled},
    SwitchPref{"pref-shelf-edge", SettingsPage::CollectFind, &prefs::Prefs::shelfEdgeTrigger},
    SwitchPref{"pref-shelf-pin", SettingsPage::CollectFind, &prefs::Prefs::shelfPinned},
    SwitchPref{"pref-ai", SettingsPage::Intelligence, &prefs::Prefs::instantAi},
    SwitchPref{"pref-meaning", SettingsPage::Intelligence, &prefs::Prefs::searchByMeaning},
};

// The preference of the switch `id` on `page`; a switch not in the table, or of another page,
// has none.
const SwitchPref* switch_pref(SettingsPage page, std::string_view id);

// The switch `id` of the page being drawn, showing its preference in `in.current`; a click
// sends `FlipSwitch`.
kit::Element pref_switch(const PageInput& in, std::string_view id);

}  // namespace overlays
