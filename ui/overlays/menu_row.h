// One row of a menu: an icon, a label that takes the free width and an optional trailing element
// (a key cap, a key text), in the look every menu of the library window shares, and the red look
// of a destructive row. A row shows hovered while the overlay layer's hovered menu row names it:
// the pointer coming onto it or the arrow keys moving there (`menu_key_step`) make it so. Each
// row is a tab stop named by its id, so that Return or Space chooses the hovered row. The caller
// attaches the row's click. Sizes in logical pixels.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/color.h"
#include "kit/element.h"
#include "kit/input.h"
#include "ui/core/theme.h"
#include "ui/overlays/slot_frame.h"

namespace overlays {

// A row: 30 high, 10 of padding on each side, 9 between icon, label and trailing element,
// corners of 7; 13 px text; a 14 px icon.
inline constexpr float kMenuRowHeight = 30;
inline constexpr float kMenuRowPadding = 10;
inline constexpr float kMenuRowGap = 9;
inline constexpr float kMenuRowRadius = 7;
inline constexpr float kMenuRowText = 13;
inline constexpr float kMenuRowIcon = 14;
// Ink washes under the pointer and while pressed.
inline constexpr float kMenuRowHoverAlpha = 0.09f;
inline constexpr float kMenuRowPressAlpha = 0.14f;

// A row with the element id `id` in a menu drawn from `slot`; `icon` and `trailing` are left out
// when absent.
kit::Element menu_row(const SlotFrame& slot, std::string id, std::optional<std::string_view> icon,
                      std::string label, std::optional<kit::Element> trailing);

// The row `id` of the menu drawn from `slot` shows hovered.
bool menu_row_hovered(const SlotFrame& slot, std::string_view id);

// The colour of a destructive row's text and icon: the text on danger while `hovered`, else the
// danger colour.
kit::Hsla danger_colour(bool hovered, const theme::Theme& theme);

// A destructive row: its icon and label in `danger_colour`, its background the danger fill while
// it shows hovered.
kit::Element danger_menu_row(const SlotFrame& slot, std::string id, std::string_view icon,
                             std::string label, std::optional<kit::Element> trailing);

// How many rows a key moves a menu's hovered row by: Down and Tab one down, Up and Shift+Tab one
// up; 0 for any other key.
int menu_key_step(const kit::Keystroke& keystroke);

}  // namespace overlays
