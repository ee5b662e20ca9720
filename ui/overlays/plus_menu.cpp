#include "ui/overlays/plus_menu.h"

#include <memory>
#include <utility>

#include "kit/window.h"
#include "ui/core/actions.h"
#include "ui/overlays/menu_frame.h"
#include "ui/overlays/menu_row.h"
#include "ui/shell/keycap.h"

namespace overlays {

using kit::Element;

Element plus_row(std::string id, std::optional<std::string_view> icon, std::string label,
                 std::optional<Element> trailing, const theme::Theme& theme,
                 const kit::Action& action) {
  std::shared_ptr<const kit::Action> shared = action.boxed_clone();
  return menu_row(std::move(id), icon, std::move(label), std::move(trailing), theme)
      .on_click([shared](const kit::ClickEvent&, kit::Window& window, kit::App&) {
        window.dispatch_action(*shared);
      });
}

std::vector<Element> plus_menu_rows(const theme::Theme& theme, bool orlith_found) {
  auto cap = [&](const char* keys) { return std::optional<Element>(shell::keycap(keys, theme)); };
  std::vector<Element> rows;
  rows.push_back(plus_row("plus-files", "folder", "Add Files\u2026", cap("Ctrl+O"), theme,
                          lib::ImportFiles{}));
  rows.push_back(plus_row("plus-paste", "clip", "Paste", cap("Ctrl+V"), theme, lib::PasteItems{}));
  rows.push_back(plus_row("plus-shot", "photo", "Capture Screenshot", cap("Ctrl+Shift+S"), theme,
                          lib::CaptureScreenshot{}));
  rows.push_back(
      plus_row("plus-note", "quote", "New Note", cap("Ctrl+Alt+N"), theme, lib::NewNote{}));
  rows.push_back(menu_separator(theme));
  rows.push_back(plus_row("plus-collection", "folder", "New Collection", cap("Ctrl+Shift+N"), theme,
                          lib::NewCollection{}));
  if (orlith_found) {
    rows.push_back(plus_row("plus-orlith", "download", "Import from Orlith", std::nullopt, theme,
                            lib::ImportOrlith{}));
  }
  return rows;
}

}  // namespace overlays
