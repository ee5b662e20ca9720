// The square icon button of the window's sheets, panels and preview: 28 × 28 px, a faint wash with
// a hairline border, the icon at 14 px in the grey text colour. Sizes in logical pixels; colours
// from the theme given at build time.
#pragma once

#include <string>
#include <string_view>

#include "kit/element.h"
#include "ui/core/theme.h"

namespace widgets {

inline constexpr float kIconButtonSize = 28;
inline constexpr float kIconButtonRadius = 7;
inline constexpr float kIconButtonIcon = 14;
// The ink wash while the button is pressed.
inline constexpr float kIconButtonPressAlpha = 0.16f;

// The button `id` showing the icon `icon`; a click runs `on_click`. It neither grows nor shrinks.
kit::Element icon_button(std::string id, std::string_view icon, const theme::Theme& theme,
                         kit::Handler<kit::ClickEvent> on_click);

}  // namespace widgets
