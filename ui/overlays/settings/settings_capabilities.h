// What the settings rows can count on from the running desktop: a row whose facility the desktop
// lacks (no tray host for the menu-bar icon, no pointer watch for the drop rail and the screen
// edge, no global hot keys) says so in place of a switch that would do nothing. Main thread.
#pragma once

#include <optional>
#include <string_view>

#include "kit/element.h"
#include "ui/core/theme.h"
#include "ui/desktop/capabilities.h"

namespace overlays {

// The desktop's capabilities, or the test's.
desktop::Capabilities settings_capabilities();
// Tests: what settings_capabilities answers; nothing asks the desktop again.
void set_capabilities_for_testing(std::optional<desktop::Capabilities> capabilities);

// The control of a row whose facility this desktop lacks.
kit::Element unavailable_control(const theme::Theme& theme);

// The descriptions of such rows.
inline constexpr std::string_view kNoTray = "This desktop shows no tray icons.";
inline constexpr std::string_view kNoPointerWatch =
    "This desktop does not let Velloran follow drags in other apps.";
inline constexpr std::string_view kNoHotkeys =
    "This desktop does not offer shortcuts that work everywhere.";

}  // namespace overlays
