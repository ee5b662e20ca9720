// The settings sheet of the library window: its scrim, its frame and the page shown. Sizes in
// logical pixels; main thread, during renders of the window's Shell.
#pragma once

#include <cstdint>

#include "kit/element.h"
#include "kit/window.h"
#include "ui/shell/shell.h"

namespace overlays {

// The sheet on `page` (a SettingsPage) in a window of `window_width` × `window_height`.
kit::Element settings_sheet(shell::Shell& shell, uint8_t page, kit::Window& window,
                            float window_width, float window_height, shell::Shell::Cx& cx);

}  // namespace overlays
