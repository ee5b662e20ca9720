// The keyboard-shortcuts sheet: the window's keys in two columns of sections, in a sheet over a
// dimming scrim. Which rows it has, in what order and under which labels, the tables list by
// hand; each row's keys are the key map's (ui/core/keymap.cpp), so a changed binding shows here
// by itself, and a key bound anew needs its row. Sizes in logical pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/element.h"
#include "kit/geometry.h"
#include "kit/input.h"
#include "ui/core/theme.h"
#include "ui/overlays/shortcut_sheet_row.h"
#include "ui/overlays/slot_frame.h"

namespace overlays {

// The sheet is 720 wide (narrower in a window that has not the room, `sheet_width`) and its
// height follows the window's, less 80, between 420 and 720.
inline constexpr float kShortcutsWidth = 720;
inline constexpr float kShortcutsMargin = 80;
inline constexpr float kShortcutsMinHeight = 420;
inline constexpr float kShortcutsMaxHeight = 720;
float shortcuts_sheet_height(float window_height);

// One row of a section: its label and the key-map keystrokes its cap shows, as key caps write
// them ("Ctrl+1"), joined as `joint` says; a row of no key is a click with `click` held.
struct ShortcutRow {
  // Two ways to one thing ("Escape or Ctrl+["), or keys side by side ("↑↓←→").
  enum class Joint : uint8_t { Either, Together };

  std::vector<kit::Keystroke> keys;
  std::string label;
  Joint joint = Joint::Either;
  std::optional<kit::Modifiers> click = std::nullopt;
};
// The row as drawn: its cap's text ("Escape or Ctrl+[", "Ctrl+Click") and its label.
ShortcutEntry shortcut_entry(const ShortcutRow& row);

// One section of a column: its heading and its rows.
struct ShortcutSection {
  std::string_view heading;
  std::vector<ShortcutRow> rows;
};
// The two columns, in order.
const std::vector<ShortcutSection>& shortcuts_left();
const std::vector<ShortcutSection>& shortcuts_right();

// The key column of a column of the sheet: as wide as the widest cap of its table, at least
// kShortcutKeysWidth. Each column has its own, so that a long cap on one side ("Ctrl+Shift+
// Backspace") leaves the other side's labels their room.
float shortcut_keys_width(const std::vector<ShortcutSection>& table, kit::TextSystem& text);

// One element per section of `table`, in order: the heading, then a row per entry with its cap in
// a column `keys_width` wide.
std::vector<kit::Element> shortcut_sections(const std::vector<ShortcutSection>& table,
                                            float keys_width, const theme::Theme& theme);

// The whole overlay: scrim, sheet, header with its close button and the scrolling columns, the
// caps measured with `text`, in a window of `window` size. The body scrolls on the slot frame's
// shortcuts handle.
kit::Element shortcuts_sheet(const SlotFrame& slot, kit::Size window, kit::TextSystem& text);

}  // namespace overlays
