#include "ui/overlays/settings/shortcut_rows.h"

#include <algorithm>
#include <string>
#include <utility>

#include "ui/core/windows.h"
#include "ui/desktop/hotkeys.h"
#include "ui/overlays/settings/settings_capabilities.h"
#include "ui/overlays/settings/settings_rows.h"
#include "ui/shell/keycap.h"

namespace overlays {

const std::array<AppShortcut, 7> kAppShortcuts{{
    {"Search", "Ctrl+K"},
    {"Paste into the Library", "Ctrl+V"},
    {"Add Files", "Ctrl+O"},
    {"Capture Screenshot", "Shift+Ctrl+S"},
    {"New Note", "Alt+Ctrl+N"},
    {"New Collection", "Shift+Ctrl+N"},
    {"Switch Appearance", "Ctrl+Shift+L"},
}};

const std::array<HotkeyShortcut, 3> kHotkeyShortcuts{{
    {"Open the Launcher", lib::kLauncherHotkey, macos::kLauncherKeys.text},
    {"Show / Hide Shelf", lib::kShelfHotkey, macos::kShelfKeys.text},
    {"Pin / Unpin Shelf", lib::kPinShelfHotkey, macos::kPinShelfKeys.text},
}};

kit::Element shortcut_row(std::string_view title, std::string_view note, kit::Element keys,
                          const theme::Theme& theme) {
  return settings_row(title, note, std::move(keys), theme);
}

std::vector<kit::Element> app_shortcut_rows(const theme::Theme& theme) {
  std::vector<kit::Element> rows;
  for (const AppShortcut& entry : kAppShortcuts) {
    rows.push_back(shortcut_row(entry.title, {}, shell::keycap(entry.keys, theme), theme));
  }
  return rows;
}

std::vector<kit::Element> hotkey_rows(const std::vector<uint32_t>& taken,
                                      const theme::Theme& theme) {
  std::vector<kit::Element> rows;
  const bool available = settings_capabilities().hotkeys;
  for (const HotkeyShortcut& entry : kHotkeyShortcuts) {
    const bool is_taken = std::find(taken.begin(), taken.end(), entry.id) != taken.end();
    const std::string_view note =
        !available ? kNoHotkeys : is_taken ? kTakenNote : std::string_view();
    rows.push_back(shortcut_row(entry.title, note,
                                shell::keycap(entry.keys, theme), theme)
                       .id("hotkey-" + std::to_string(entry.id)));
  }
  return rows;
}

}  // namespace overlays
