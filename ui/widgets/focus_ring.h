// The controls the keyboard reaches in a sheet: a tab stop named by the control's element id,
// which Tab and Shift+Tab move to and Space or Return presses, with the ring it shows while the
// keyboard's focus is on it. Sizes in logical pixels; colours from the theme given at build time.
#pragma once

#include <string_view>

#include "kit/element.h"
#include "ui/core/theme.h"

namespace widgets {

// The ring: a line of the accent, this wide and this far outside the control's edge, following
// its corners.
inline constexpr float kFocusRingWidth = 2;
inline constexpr float kFocusRingOffset = 2;

// `control` (whose element id is `id`) in the window's tab order, with the focus ring.
kit::Element focusable(kit::Element control, std::string_view id, const theme::Theme& theme);

}  // namespace widgets
