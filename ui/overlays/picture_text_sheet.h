// The picture-text sheet: a small floating panel beside the point where it was asked for,
// showing the whole text read from an item's picture, with a copy button and a close button.
// The text is read from the slot frame's library snapshot on every render; copying and closing
// go to the slot frame's `Send`. Main thread, during renders of the window; sizes in logical
// pixels.
#pragma once

#include "kit/element.h"
#include "kit/geometry.h"
#include "kit/text.h"
#include "ui/overlays/overlay_state.h"
#include "ui/overlays/slot_frame.h"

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

// The sheet of `sheet.item` over a transparent scrim in a window of `window` size, the text
// measured with `text_system`; an empty element when the item is gone or has no text. The text
// scrolls on the slot frame's picture-text handle.
kit::Element picture_text_sheet(const SlotFrame& slot, const Overlay::PictureText& sheet,
                                kit::Size window, kit::TextSystem& text_system);

}  // namespace overlays
