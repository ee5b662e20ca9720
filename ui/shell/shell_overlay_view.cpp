// The overlay slot, drawn last over the whole window: the menus under the header, the context
// menus at the pointer, the sheets, the collection picker and the in-window launcher. It keeps
// the slot's bookkeeping (the hovered menu row, the sheets' scroll positions) and places what
// each overlay draws.
#include <algorithm>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "kit/app.h"
#include "kit/focus.h"
#include "kit/window.h"
#include "library/orlith.h"
#include "ui/capture/launcher_view.h"
#include "ui/overlays/collection_menu.h"
#include "ui/overlays/item_menu.h"
#include "ui/overlays/menu_frame.h"
#include "ui/overlays/more_menu.h"
#include "ui/overlays/overlay_frame.h"
#include "ui/overlays/picker.h"
#include "ui/overlays/picture_text_sheet.h"
#include "ui/overlays/plus_menu.h"
#include "ui/overlays/settings/settings_nav.h"
#include "ui/overlays/shortcuts_sheet.h"
#include "ui/shell/shell.h"

namespace shell {

namespace {

using kit::div;
using kit::Element;

// The in-window launcher's distance from the window's top edge.
constexpr float kLauncherTop = 64;

// A full-window layer.
Element layer() {
  return div().absolute().inset(0);
}

}  // namespace

Element Shell::render_overlay(kit::Window& window, Cx& cx) {
  // Where the keys are while nothing covers the window: an overlay gives them back there.
  if (overlays.overlay.is_none()) overlays.focus_before = window.focused();
  Element drawn = render_overlay_content(window, cx);
  // The overlay has the window's keys while it shows: its layer takes the focus, the bindings
  // of the items, the route and the view behind it leave "Overlay" alone, and the menu bar waits
  // as it does behind a dialog, so that none of its items acts on what the overlay covers.
  window.set_menus_enabled(overlays.overlay.is_none());
  if (overlays.overlay.is_none()) return drawn;
  Element layer_with_keys = layer()
                                .key_context("Overlay")
                                .track_focus(overlays.focus)
                                .autofocus()
                                .child(std::move(drawn));
  if (overlays.overlay.is<overlays::Overlay::MoreMenu>() ||
      overlays.overlay.is<overlays::Overlay::PlusMenu>() ||
      overlays.overlay.is<overlays::Overlay::ContextMenu>()) {
    layer_with_keys.on_key_down(
        cx.listener([](Shell& self, const kit::KeyDownEvent& e, kit::Window& window, Cx& cx) {
          const int step = overlays::menu_key_step(e.keystroke);
          if (step == 0) return;
          window.stop_propagation();
          self.carry_out(overlays::Command{overlays::MoveMenuHover{step}}, window, cx);
        }));
  }
  if (overlays.overlay.is<overlays::Overlay::Settings>()) {
    layer_with_keys.on_key_down(cx.listener([](Shell& self, const kit::KeyDownEvent& e,
                                               kit::Window& window, Cx& cx) {
      const auto* settings = self.overlays.overlay.get<overlays::Overlay::Settings>();
      if (!settings) return;
      // The column's entry the keyboard is on, if any: Down and Up go from there.
      std::optional<overlays::SettingsPage> on_column;
      for (size_t index = 0; index < overlays::kSettingsPageCount; ++index) {
        const auto page = static_cast<overlays::SettingsPage>(index);
        const kit::FocusHandle entry = kit::FocusHandle::named(overlays::settings_nav_id(page));
        if (window.is_focused(entry.id())) on_column = page;
      }
      const int step = overlays::settings_page_step(e.keystroke, on_column.has_value());
      if (step == 0) return;
      window.stop_propagation();
      // Ctrl+Page Down and Up go from the page shown, the arrows from the entry.
      const bool from_entry = on_column && !e.keystroke.modifiers.control;
      const overlays::SettingsPage target =
          overlays::settings_page_after(from_entry ? *on_column : settings->page, step);
      if (on_column) window.focus(kit::FocusHandle::named(overlays::settings_nav_id(target)));
      if (target != settings->page) {
        self.carry_out(overlays::SettingsCommand{overlays::ShowSettingsPage{target}}, window, cx);
      }
    }));
  }
  return layer_with_keys;
}

Element Shell::render_overlay_content(kit::Window& window, Cx& cx) {
  // Only the menus track a hovered row.
  if (!overlays.overlay.is<overlays::Overlay::MoreMenu>() &&
      !overlays.overlay.is<overlays::Overlay::PlusMenu>() &&
      !overlays.overlay.is<overlays::Overlay::ContextMenu>())
    overlays.menu_hover.reset();
  // Every opening of a sheet starts at its top; re-renders keep the position.
  if (overlays.overlay_seen != overlays.overlay.kind()) {
    overlays.overlay_seen = overlays.overlay.kind();
    if (overlays.overlay.is<overlays::Overlay::Settings>())
      scroll_handles.settings.set_offset({0, 0});
    if (overlays.overlay.is<overlays::Overlay::Shortcuts>())
      scroll_handles.shortcuts.set_offset({0, 0});
    if (overlays.overlay.is<overlays::Overlay::PictureText>())
      scroll_handles.picture_text.set_offset({0, 0});
  }
  if (overlays.overlay.is_none()) return div();

  const overlays::SlotFrame slot = slot_frame(cx);
  const theme::Theme& t = slot.frame.theme;
  const kit::Size size = window.viewport_size();

  if (overlays.overlay.is<overlays::Overlay::MoreMenu>()) return overlays::more_menu(slot);
  if (overlays.overlay.is<overlays::Overlay::PlusMenu>()) {
    std::vector<Element> rows = overlays::plus_menu_rows(slot, orlith::default_root().has_value());
    return layer()
        .id("plus-menu-layer")
        .child(overlays::plain_scrim(false, t, slot.send))
        .child(overlays::menu_frame(slot.frame, std::move(rows), overlays::kPlusMenuRight)
                   .id("plus-menu"));
  }
  if (const auto* settings = overlays.overlay.get<overlays::Overlay::Settings>()) {
    return render_settings(settings->page, window, cx);
  }
  if (overlays.overlay.is<overlays::Overlay::Shortcuts>())
    return overlays::shortcuts_sheet(slot, size, cx.app().text_system());
  if (overlays.overlay.is<overlays::Overlay::Launcher>()) {
    if (!overlays.launcher) return div();
    return layer()
        .id("launcher-layer")
        .child(overlays::plain_scrim(true, t, slot.send))
        .child(div()
                   .absolute()
                   .top(kLauncherTop)
                   .left(std::max((size.width - launcher::kCardWidth) / 2, 0.0f))
                   .occlude()
                   .child(kit::view(*overlays.launcher)));
  }
  if (overlays.overlay.is<overlays::Overlay::Picker>()) {
    return overlays::picker(slot, size.width, size.height, cx.app());
  }
  if (const auto* menu = overlays.overlay.get<overlays::Overlay::ContextMenu>()) {
    std::vector<Element> rows;
    const char* id = "item-menu";
    if (const auto* items = std::get_if<overlays::MenuTarget::Items>(&menu->target.value)) {
      rows = overlays::item_menu(slot, items->ids);
    } else {
      const auto& collection = std::get<overlays::MenuTarget::Collection>(menu->target.value);
      rows = overlays::collection_menu(slot, collection.id);
      id = "collection-menu";
    }
    const kit::Point at = overlays::context_menu_origin(menu->at, size, rows.size());
    auto box = overlays::menu_list(t, std::move(rows)).id(id).absolute().left(at.x).top(at.y);
    return layer()
        .id("context-menu-layer")
        .child(overlays::plain_scrim(false, t, slot.send))
        .child(overlays::appear(std::move(box), slot.frame, overlays::kContextIn));
  }
  if (const auto* sheet = overlays.overlay.get<overlays::Overlay::PictureText>()) {
    return overlays::picture_text_sheet(slot, *sheet, size, cx.app().text_system());
  }
  return div();
}

}  // namespace shell
