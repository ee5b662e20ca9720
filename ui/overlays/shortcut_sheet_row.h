// One row of the keyboard-shortcuts sheet: the shortcut's key cap in a fixed column, then what it
// does. Sizes in logical pixels.
#pragma once

#include <string>

#include "kit/element.h"
#include "ui/core/theme.h"

namespace overlays {

// The width of the key column (wide enough for "Shift+Ctrl+S"; a longer cap widens its own row),
// and the gap before the label.
inline constexpr float kShortcutKeysWidth = 96;
inline constexpr float kShortcutRowGap = 12;
inline constexpr float kShortcutLabelSize = 14;

// One entry of the sheet: its keys ("Ctrl+1") and its label ("All").
struct ShortcutEntry {
  std::string keys;
  std::string label;
};

kit::Element shortcut_sheet_row(const ShortcutEntry& entry, const theme::Theme& theme);

}  // namespace overlays
