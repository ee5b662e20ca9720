// The picture-text sheet: a small floating panel beside the point where it was asked for,
// showing the whole text read from an item's picture, with a copy button and a close button.
// The text is read from the library snapshot on every render. Main thread, during renders of the
// window's Shell; sizes in logical pixels.
#pragma once

#include "kit/element.h"
#include "kit/geometry.h"
#include "ui/shell/shell.h"

namespace overlays {

// The panel is 360 wide and opens 16 to the left of its anchor, at least 8 from the window's
// edges, below the 52 of the window's header and clear of the info panel's 300.
inline constexpr float kPictureTextWidth = 360;
inline constexpr float kPictureTextAnchorGap = 16;
inline constexpr float kPictureTextEdge = 8;
inline constexpr float kPictureTextTop = 52;
inline constexpr float kPictureTextInfoWidth = 300;
inline constexpr float kPictureTextMinHeight = 160;
inline constexpr float kPictureTextMaxHeight = 560;

// The panel's height limit in a window `window_height` high: its height less 68, kept within
// 160 to 560.
float picture_text_height(float window_height);
// The panel's top-left corner for an anchor `at` in a window of `window` size.
kit::Point picture_text_origin(kit::Point at, kit::Size window, bool info_visible);

// The sheet of `sheet.item` over a transparent scrim; an empty element when the item is gone or
// has no text.
kit::Element picture_text_sheet(shell::Shell& shell, const overlays::Overlay::PictureText& sheet,
                                kit::Window& window, shell::Shell::Cx& cx);

}  // namespace overlays
