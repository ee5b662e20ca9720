// The key cap: a small rounded box showing a shortcut ("Ctrl+1", "Ctrl+Shift+Backspace",
// "Return") beside a menu row, a settings row, a sidebar row or a sheet row. Sizes in logical
// pixels; colours from the theme given at build time, so a theme switch restyles every cap on
// the next frame.
#pragma once

#include <string>
#include <string_view>

#include "kit/element.h"
#include "ui/core/theme.h"

namespace widgets {

// The cap's box: 22 high, at least 28 wide, 7 of padding on each side.
inline constexpr float kKeycapHeight = 22;
inline constexpr float kKeycapMinWidth = 28;
inline constexpr float kKeycapPadding = 7;
inline constexpr float kKeycapRadius = 6;
inline constexpr float kKeycapTextSize = 11.5f;
inline constexpr int kKeycapWeight = 600;
// Ink alphas of the cap's face and edge.
inline constexpr float kKeycapFaceAlpha = 0.09f;
inline constexpr float kKeycapEdgeAlpha = 0.06f;

// The cap showing `keys` exactly as given, centred; it neither grows nor shrinks.
kit::Element keycap(std::string_view keys, const theme::Theme& theme);
kit::Element keycap(std::string&& keys, const theme::Theme& theme);
inline kit::Element keycap(const char* keys, const theme::Theme& theme) {
  return keycap(std::string_view(keys), theme);
}

}  // namespace widgets
