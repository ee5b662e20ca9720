/*
 * Holds the two fixed lists behind the Shortcuts page and turns them into rows. In-app entries
 * take their key texts from the key map through the action type, system-wide ones from the
 * desktop's key constants. Both kinds end in `shortcut_row`, but only the hot keys can carry a
 * note and an element id.
 */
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

namespace {

// The row of action A: its title, unless the page says `title`, and its keys.
template <class A>
AppShortcut app_shortcut(std::string_view title = core::kActionFacts<A>.title) {
  return {title, core::cap_text(A{})};
}

}  // namespace

const std::vector<AppShortcut>& app_shortcuts() {
  // Built on the first call and kept for the life of the program, so the key texts are those found
  // at that moment. The titles are views, so each must point at text that lives as long, such as a
  // literal.
  static const std::vector<AppShortcut> list{
      app_shortcut<core::Search>(),
      app_shortcut<core::PasteItems>("Paste into the Library"),
      app_shortcut<core::ImportFiles>(),
      app_shortcut<core::CaptureScreenshot>(),
      app_shortcut<core::NewNote>(),
      app_shortcut<core::NewCollection>(),
      app_shortcut<core::ToggleAppearance>(),
  };
  return list;
}

const std::vector<HotkeyShortcut>& hotkey_shortcuts() {
  static const std::vector<HotkeyShortcut> list{
      {"Open the Launcher", core::kLauncherHotkey, desktop::keys_text(desktop::kLauncherKeys)},
      {"Show / Hide Shelf", core::kShelfHotkey, desktop::keys_text(desktop::kShelfKeys)},
      {"Pin / Unpin Shelf", core::kPinShelfHotkey, desktop::keys_text(desktop::kPinShelfKeys)},
  };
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
  // Asked once for the whole list: it depends on the desktop, not on a single hot key.
  const bool available = settings_capabilities().hotkeys;
  for (const HotkeyShortcut& entry : hotkey_shortcuts()) {
    const bool is_taken = std::find(taken.begin(), taken.end(), entry.id) != taken.end();
    // A desktop without hot keys wins over a taken one, so an id in `taken` shows `kNoHotkeys`
    // there and not `kTakenNote`. The empty view leaves the row without a note.
    const std::string_view note =
        !available ? kNoHotkeys : is_taken ? kTakenNote : std::string_view();
    rows.push_back(shortcut_row(entry.title, note, widgets::keycap(entry.keys, theme), theme)
                       .id("hotkey-" + std::to_string(entry.id)));
  }
  return rows;
}

}  // namespace overlays
