// The settings sheet: the frame drawn over the library window while its overlay slot holds
// Settings (scrim, box, navigation column, close button and the scrolling page), and the page
// content inside it. Main thread only, built afresh every frame; sizes in logical pixels, times
// in milliseconds. The pages read the preferences, the theme and the library on every render
// and keep nothing of their own.
#pragma once

#include <cstdint>

#include "kit/element.h"
#include "kit/window.h"
#include "ui/core/theme.h"
#include "ui/shell/shell.h"

namespace overlays {

// The sheet box: 780 wide, its height the window's less 90, kept within 420 to 620.
inline constexpr float kSettingsWidth = 780;
inline constexpr float kSettingsHeightMargin = 90;
inline constexpr float kSettingsMinHeight = 420;
inline constexpr float kSettingsMaxHeight = 620;

// The height of the sheet in a window `window_height` high.
float settings_height(float window_height);

// The whole sheet for `page` in a window of `window_width` × `window_height`: the scrim fading
// in as "settings-scrim", the box with the navigation column, the close button
// "settings-close" and the scroll container "settings-page" around the page. The overlay slot
// scrolls the page back to the top when the sheet opens.
kit::Element settings_sheet(shell::Shell& shell, SettingsPage page, kit::Window& window,
                            float window_width, float window_height, shell::Shell::Cx& cx);

// The page content for `page`: its title and its blocks (headings with their groups).
kit::Element settings_sheet(shell::Shell& shell, SettingsPage page, const theme::Theme& theme,
                            shell::Shell::Cx& cx);

}  // namespace overlays
