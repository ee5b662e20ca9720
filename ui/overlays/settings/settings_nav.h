// The settings sheet's navigation column: one entry per page, in page order, each with the
// page's icon and name. Main thread, during a render of the window's Shell; logical pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/element.h"
#include "kit/input.h"
#include "ui/core/theme.h"
#include "ui/overlays/settings/settings_commands.h"
#include "ui/overlays/settings/settings_page.h"

namespace overlays {

inline constexpr float kNavWidth = 190;
inline constexpr float kNavPad = 14;
inline constexpr float kNavEntryGap = 2;

// The icon of each page: "settings", "globe", "layers", "keyboard", "sparkles", "book",
// "lifebuoy", "info-circle"; the first for an index past the last page.
std::string_view settings_page_icon(SettingsPage page);

// The entry "settings-nav-{name}" of `page`: filled with ink and drawn in the strong text colour
// when it is `current`, else in the grey text colour with a hover fill. A click sends
// `ShowSettingsPage`.
kit::Element settings_nav(SettingsPage page, SettingsPage current, const theme::Theme& theme,
                          const SettingsSend& send);

// The whole column: the title "Settings", then an entry per page.
kit::Element settings_nav_column(SettingsPage current, const theme::Theme& theme,
                                 const SettingsSend& send);

// The element id (and tab stop name) of the entry of `page`: "settings-nav-{name}".
std::string settings_nav_id(SettingsPage page);

// The pages a key moves by, as tabbed dialogs of the desktop have it: Ctrl+Page Down the next,
// Ctrl+Page Up the one before; Down and Up too while the keyboard is on an entry of the column
// (`on_column`). 0 for any other key.
int settings_page_step(const kit::Keystroke& keystroke, bool on_column);

// The page `step` pages after `page`, held at the first and the last.
SettingsPage settings_page_after(SettingsPage page, int step);

}  // namespace overlays
