// The Shortcuts page's rows: the system-wide hot keys (with a note when another application
// holds one) and the in-app shortcuts, each a title with its keys in a key cap. The rows only
// display; they take no clicks. Logical pixels; colours from the theme given at build time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/element.h"
#include "ui/core/theme.h"

namespace overlays {

struct AppShortcut {
  std::string_view title;
  std::string keys;
};
struct HotkeyShortcut {
  std::string_view title;
  uint32_t id;  // the hot key's id (core::kLauncherHotkey …)
  std::string keys;
};

// The section "In the App", in order, with the key map's texts of their actions.
const std::vector<AppShortcut>& app_shortcuts();
// The section "Everywhere", in order, with the texts of the system-wide keys.
const std::vector<HotkeyShortcut>& hotkey_shortcuts();

// The note of a hot key another application holds.
inline constexpr std::string_view kTakenNote = "Another app has this shortcut.";

// One row: the title (and the note below it when not empty) taking the free width, then `keys`.
kit::Element shortcut_row(std::string_view title, std::string_view note, kit::Element keys,
                          const theme::Theme& theme);

std::vector<kit::Element> app_shortcut_rows(const theme::Theme& theme);
// `taken`: the ids of the hot keys whose registration failed. On a desktop without global hot
// keys every row says so instead.
std::vector<kit::Element> hotkey_rows(const std::vector<uint32_t>& taken,
                                      const theme::Theme& theme);

}  // namespace overlays
