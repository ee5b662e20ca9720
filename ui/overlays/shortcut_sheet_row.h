// One row of the keyboard-shortcuts sheet: the shortcut's key cap in a fixed column, then what it
// does. Sizes in logical pixels.
#pragma once

#include <string>
#include <string_view>

#include "kit/element.h"
#include "kit/text.h"
#include "ui/core/theme.h"

namespace overlays {

// The narrowest key column, and the gap before the label. The sheet widens the column to its
// widest cap (`keycap_width`), so every label of a column starts at the same place.
inline constexpr float kShortcutKeysWidth = 84;
inline constexpr float kShortcutRowGap = 12;
inline constexpr float kShortcutLabelSize = 14;

// One entry of the sheet: its keys ("Ctrl+1") and its label ("All").
struct ShortcutEntry {
  std::string keys;
  std::string label;
};

// The width of the key cap showing `keys`, as `widgets::keycap` lays it out, rounded up.
float keycap_width(std::string_view keys, kit::TextSystem& text);

// The row with its key cap in a column `keys_width` wide; the cap is "shortcut-keys-{keys}" and
// the label "shortcut-label-{keys}".
kit::Element shortcut_sheet_row(const ShortcutEntry& entry, float keys_width,
                                const theme::Theme& theme);

}  // namespace overlays
