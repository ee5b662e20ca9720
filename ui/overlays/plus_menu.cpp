/*
 * Turns window actions into menu rows, so that a click runs the same handler as any other dispatch
 * of that action. `plus_menu_rows` fixes the order and gets labels and key caps from the keymap;
 * `plus_row` attaches the click to the shared row look.
 */
#include "ui/overlays/plus_menu.h"

#include <memory>
#include <utility>

#include "kit/window.h"
#include "ui/core/actions.h"
#include "ui/core/keymap.h"
#include "ui/overlays/menu_frame.h"
#include "ui/overlays/menu_row.h"
#include "ui/widgets/keycap.h"

namespace overlays {

using kit::Element;

Element plus_row(const SlotFrame& slot, std::string id, std::optional<std::string_view> icon,
                 std::string label, std::optional<Element> trailing, const kit::Action& action) {
  // `action` is often a temporary that is gone once the row is built, while the click comes later,
  // so the row owns a clone. Holding it by shared pointer keeps the click handler copyable.
  std::shared_ptr<const kit::Action> shared = action.boxed_clone();
  return menu_row(slot, std::move(id), icon, std::move(label), std::move(trailing))
      .on_click([shared](const kit::ClickEvent&, kit::Window& window, kit::App&) {
        window.dispatch_action(*shared);
      });
}

std::vector<Element> plus_menu_rows(const SlotFrame& slot, bool orlith_found) {
  const theme::Theme& theme = slot.frame.theme;
  // A row with the action's menu label, showing the keys of the action it runs.
  auto row = [&](std::string id, std::string_view icon, const kit::Action& action) {
    return plus_row(slot, std::move(id), icon, core::menu_label(action),
                    widgets::keycap(core::cap_text(action), theme), action);
  };
  std::vector<Element> rows;
  rows.push_back(row("plus-files", "folder", core::ImportFiles{}));
  rows.push_back(row("plus-paste", "clip", core::PasteItems{}));
  rows.push_back(row("plus-shot", "photo", core::CaptureScreenshot{}));
  rows.push_back(row("plus-note", "quote", core::NewNote{}));
  rows.push_back(menu_separator(theme));
  rows.push_back(row("plus-collection", "folder", core::NewCollection{}));
  if (orlith_found) {
    // Built without the `row` helper because it has no key cap and takes its label from the
    // action's title.
    rows.push_back(plus_row(slot, "plus-orlith", "download",
                            std::string(core::kActionFacts<core::ImportOrlith>.title), std::nullopt,
                            core::ImportOrlith{}));
  }
  return rows;
}

}  // namespace overlays
