// The floating box every menu of the library window is drawn in, and its anchoring under the
// header (the plus and more menus, with their entry animation); the overlay slot places the item
// and collection menus at the pointer (`context_menu_origin`, overlay_frame.h). Sizes in logical
// pixels, times in milliseconds; the box takes over the elements it is given.
#pragma once

#include <vector>

#include "kit/element.h"
#include "ui/core/frame.h"
#include "ui/core/theme.h"

namespace overlays {

// The box: 236 wide at least, 6 of padding, 1 between its elements, corners of 12.
inline constexpr float kMenuWidth = 236;
inline constexpr float kMenuBoxPadding = 6;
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

// The menu box holding `elements` in order (rows and separators), at least 236 wide and as
// wide as its widest row ("Restore from Trash" beside "Backspace"). It keeps presses and
// clicks from reaching anything beneath it.
kit::Element menu_list(const theme::Theme& theme, std::vector<kit::Element> elements);

// The menu box placed under the header, `right` px from the window's right edge, entering with
// the one-shot "menu-in" animation while the window's animations are on, in the frame's theme. It
// is at least 236 wide and grows to its widest row, so long key caps never cut a label short.
kit::Element menu_frame(const core::Frame& frame, std::vector<kit::Element> elements, float right);

// The separator between groups of rows: a 1 px bar in the faint ink.
kit::Element menu_separator(const theme::Theme& theme);

}  // namespace overlays
