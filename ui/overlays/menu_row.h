// One row of a menu: an icon, a label that takes the free width and an optional trailing element
// (a key cap, a key text), in the look every menu of the library window shares; the red look of a
// destructive row, which follows the overlay layer's hovered menu row; and the hover listener that
// has the window keep that row id current. The caller attaches the row's click. Sizes in logical
// pixels.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/color.h"
#include "kit/element.h"
#include "ui/core/theme.h"
#include "ui/overlays/overlay_commands.h"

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

// A row with the element id `id`; `icon` and `trailing` are left out when absent.
kit::Element menu_row(std::string id, std::optional<std::string_view> icon, std::string label,
                      std::optional<kit::Element> trailing, const theme::Theme& theme);

// The colour of a destructive row's text and icon: the text on danger while `hovered`, else the
// danger colour.
kit::Hsla danger_colour(bool hovered, const theme::Theme& theme);

// A destructive row: its icon and label in `danger_colour`, its background the danger fill while
// `hovered` (the overlay layer's hovered menu row names it) and while the pointer is over it.
kit::Element danger_menu_row(std::string id, std::string_view icon, std::string label,
                             std::optional<kit::Element> trailing, bool hovered,
                             const theme::Theme& theme);

// Keeps the overlay layer's `menu_hover` on the row `id` while the pointer is over it: entering
// and leaving send `HoverMenuRow`, which sets it, or clears it when it still names the row.
kit::Element track_menu_hover(kit::Element row, std::string id, const Send& send);

}  // namespace overlays
