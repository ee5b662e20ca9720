// The floating box every menu of the library window is drawn in, and its two placements: anchored
// under the header (the plus and more menus, with their entry animation) or at the pointer (the
// item and collection menus). Sizes in logical pixels, times in milliseconds; the box takes over
// the elements it is given.
#pragma once

#include <cstddef>
#include <vector>

#include "kit/element.h"
#include "kit/geometry.h"
#include "ui/core/theme.h"

namespace shell {
class Shell;
}

namespace overlays {

// The box: 236 wide, 6 of padding, 1 between its elements, corners of 12.
inline constexpr float kMenuWidth = 236;
inline constexpr float kMenuPadding = 6;
inline constexpr float kMenuGap = 1;
inline constexpr float kMenuRadius = 12;
// Header menus hang this far below the window's top edge; the plus and more menus sit this far
// from its right edge.
inline constexpr float kMenuTop = 48;
inline constexpr float kPlusMenuRight = 114;
inline constexpr float kMoreMenuRight = 46;
// The header menus' entry: a fade while settling this far downward.
inline constexpr double kMenuInMs = 150;
inline constexpr float kMenuInDrop = 4;
// A separator: 1 high with 5 above and below.
inline constexpr float kSeparatorHeight = 1;
inline constexpr float kSeparatorMargin = 5;
// Context-menu placement: each element is reckoned as a 30 px row plus the 1 px gap, the box's
// padding adds 12; the menu keeps this far from the window's edges.
inline constexpr float kMenuRowStride = 31;
inline constexpr float kMenuChrome = 12;
inline constexpr float kMenuRightReserve = 244;
inline constexpr float kMenuEdge = 4;
inline constexpr float kMenuBottomGap = 8;

// The menu box holding `elements` in order (rows and separators). It keeps presses and clicks
// from reaching anything beneath it.
kit::Element menu_list(const theme::Theme& theme, std::vector<kit::Element> elements);

// The menu box placed under the header, `right` px from the window's right edge, entering with
// the one-shot "menu-in" animation while the window's animations are on.
kit::Element menu_frame(const shell::Shell& shell, const theme::Theme& theme,
                        std::vector<kit::Element> elements, float right);

// The separator between groups of rows: a 1 px bar in the faint ink.
kit::Element menu_separator(const theme::Theme& theme);

// The estimated height of a menu of `count` elements: 31 × count + 12 (a separator is counted
// like a row, so a menu with one fits with room to spare).
float context_menu_height(size_t count);

// Where a context menu of `count` elements opened at `at` goes in a window viewport of size
// `window`: top = max(min(y, H − height − 8), 4), left = max(min(x, W − 244), 4).
kit::Point context_menu_origin(kit::Point at, kit::Size window, size_t count);

}  // namespace overlays
