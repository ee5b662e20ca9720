// The settings sheet: the box shown over the library window while its overlay slot holds
// Settings (navigation column, close button and the scrolling page), and the page content inside
// it; the window's Shell puts the box in its layer over the scrim. Main thread only, built afresh
// every frame from the sheet's frame record (`SettingsFrame`); sizes in logical pixels, times in
// milliseconds. The pages read the preferences, the theme and the library on every render and
// keep nothing of their own.
#pragma once

#include <cstdint>

#include "kit/app.h"
#include "kit/element.h"
#include "kit/geometry.h"
#include "kit/window.h"
#include "ui/core/theme.h"
#include "ui/overlays/settings/settings_frame.h"
#include "ui/overlays/settings/settings_page.h"

namespace overlays {

// The sheet box: 780 wide (narrower in a window that has not the room, `sheet_width`), its height
// the window's less 90, kept within 420 to 620.
inline constexpr float kSettingsWidth = 780;
inline constexpr float kSettingsHeightMargin = 90;
inline constexpr float kSettingsMinHeight = 420;
inline constexpr float kSettingsMaxHeight = 620;

// The height of the sheet in a window `window_height` high.
float settings_height(float window_height);

// The window shows `page`: reaching the Intelligence page from another page (`intel_page_seen`
// false) asks for the providers' statuses and looks for the text engine's data once, after this
// frame.
void note_settings_page(SettingsPage page, bool& intel_page_seen, kit::Window& window,
                        kit::App& app);

// The sheet box "settings-sheet" for `page` in a window of `window` size: the navigation column,
// the close button "settings-close" and the scroll container "settings-page" around the page.
// The overlay slot scrolls the page back to the top when the sheet opens.
kit::Element settings_sheet(const SettingsFrame& frame, SettingsPage page, kit::Size window,
                            kit::App& app);

// The page content for `page`: its title and its blocks (headings with their groups).
kit::Element settings_sheet(const SettingsFrame& frame, SettingsPage page,
                            const theme::Theme& theme, kit::App& app);

}  // namespace overlays
