#include "ui/overlays/settings/shortcut_rows.h"

#include <algorithm>
#include <string>
#include <utility>

#include "ui/core/actions.h"
#include "ui/core/hotkey_ids.h"
#include "ui/core/keymap.h"
#include "ui/desktop/hotkeys.h"
#include "ui/overlays/settings/settings_capabilities.h"
#include "ui/overlays/settings/settings_rows.h"
#include "ui/widgets/keycap.h"

namespace overlays {

const std::array<AppShortcut, 7>& app_shortcuts() {
  static const std::array<AppShortcut, 7> list{{
      {"Search", lib::cap_text(lib::Search{})},
      {"Paste into the Library", lib::cap_text(lib::PasteItems{})},
      {"Add Files", lib::cap_text(lib::ImportFiles{})},
      {"Capture Screenshot", lib::cap_text(lib::CaptureScreenshot{})},
      {"New Note", lib::cap_text(lib::NewNote{})},
      {"New Collection", lib::cap_text(lib::NewCollection{})},
      {"Switch Appearance", lib::cap_text(lib::ToggleAppearance{})},
  }};
  return list;
}

const std::array<HotkeyShortcut, 3>& hotkey_shortcuts() {
  static const std::array<HotkeyShortcut, 3> list{{
      {"Open the Launcher", lib::kLauncherHotkey, desktop::keys_text(desktop::kLauncherKeys)},
      {"Show / Hide Shelf", lib::kShelfHotkey, desktop::keys_text(desktop::kShelfKeys)},
      {"Pin / Unpin Shelf", lib::kPinShelfHotkey, desktop::keys_text(desktop::kPinShelfKeys)},
  }};
  return list;
}

kit::Element shortcut_row(std::string_view title, std::string_view note, kit::Element keys,
                          const theme::Theme& theme) {
  return settings_row(title, note, std::move(keys), theme);
}

std::vector<kit::Element> app_shortcut_rows(const theme::Theme& theme) {
  std::vector<kit::Element> rows;
  for (const AppShortcut& entry : app_shortcuts()) {
    rows.push_back(shortcut_row(entry.title, {}, widgets::keycap(entry.keys, theme), theme));
  }
  return rows;
}

std::vector<kit::Element> hotkey_rows(const std::vector<uint32_t>& taken,
                                      const theme::Theme& theme) {
  std::vector<kit::Element> rows;
  const bool available = settings_capabilities().hotkeys;
  for (const HotkeyShortcut& entry : hotkey_shortcuts()) {
    const bool is_taken = std::find(taken.begin(), taken.end(), entry.id) != taken.end();
    const std::string_view note =
        !available ? kNoHotkeys : is_taken ? kTakenNote : std::string_view();
    rows.push_back(shortcut_row(entry.title, note, widgets::keycap(entry.keys, theme), theme)
                       .id("hotkey-" + std::to_string(entry.id)));
  }
  return rows;
}

}  // namespace overlays
