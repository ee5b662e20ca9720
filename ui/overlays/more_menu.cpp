/*
 * Builds the more menu from the slot's frame record and sets it over an undimmed scrim. The
 * view-mode rows come from a compile-time table; the others are written out one by one, and
 * separators part the whole into three groups. What depends on the window's state (the check mark,
 * the hidden-items label, the appearance icon) is read from the slot while drawing, and the
 * command a click sends is made at that same moment, so a row acts on what it showed.
 */
#include "ui/overlays/more_menu.h"

#include <array>
#include <string>
#include <utility>

#include "ui/core/actions.h"
#include "ui/core/keymap.h"
#include "ui/core/palette.h"
#include "ui/overlays/menu_frame.h"
#include "ui/overlays/menu_row.h"
#include "ui/overlays/overlay_frame.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/keycap.h"

namespace overlays {

using kit::Element;
using views::ViewMode;

namespace {

struct ViewRow {
  ViewMode mode;
  std::string_view label;  // the title of the view's action
  const char* icon;
  // A plain function pointer, so that the table can be built at compile time while the text
  // itself, a `std::string`, is made when a row is drawn.
  std::string (*keys)();  // the keys of the view's action
};
// The row of the view that action A shows.
template <class A>
constexpr ViewRow view_row(ViewMode mode, const char* icon) {
  // The lambda captures nothing, which lets it convert to the `keys` pointer. Title and keys both
  // come from A, so a row can't show the keys of another action.
  return {mode, core::kActionFacts<A>.title, icon, [] { return core::cap_text(A{}); }};
}
// The order here is the order in the menu. A label also becomes part of its row's id, so the
// labels must differ.
constexpr std::array kViewRows{
    view_row<core::ViewCards>(ViewMode::Cards, "gallery"),
    view_row<core::ViewList>(ViewMode::List, "list"),
    view_row<core::ViewTimeline>(ViewMode::Timeline, "clock-circle"),
    view_row<core::ViewCanvas>(ViewMode::Canvas, "board"),
};

// The key text of a view-mode row, with the check mark on the current mode's row.
Element view_keys(const ViewRow& row, bool current, const theme::Theme& theme) {
  Element keys = kit::div()
                     .flex_row()
                     .flex_none()
                     .items_center()
                     .gap(kMenuKeyGap)
                     .child(kit::div()
                                .text_size(kMenuKeyText)
                                .text_color(theme.color(palette::kDimText))
                                .whitespace_nowrap()
                                .child(row.keys()));
  // Added after the key text, so the mark stands to its right with the row's gap between them.
  if (current) {
    keys.child(icons::icon("check", kMenuCheck).text_color(theme.color(palette::kStrongText)));
  }
  return keys;
}

}  // namespace

std::vector<Element> more_menu_rows(const SlotFrame& slot) {
  const theme::Theme& theme = slot.frame.theme;
  // The reference to `slot` is used only during this call: `click_sends` copies `send` into the
  // handler, which can run after the slot record is gone.
  auto on_row = [&](Command command) { return click_sends(slot.send, std::move(command)); };
  // The key cap of the action's binding (written `keystroke`, else its first).
  auto cap = [&](const kit::Action& action, std::string_view keystroke = {}) {
    return std::optional<Element>(widgets::keycap(core::cap_text(action, keystroke), theme));
  };
  std::vector<Element> rows;
  for (const ViewRow& row : kViewRows) {
    rows.push_back(menu_row(slot, std::string("menu-view-").append(row.label), row.icon,
                            std::string(row.label),
                            view_keys(row, slot.view_mode == row.mode, theme))
                       .on_click(on_row(ChooseViewMode{row.mode})));
  }
  rows.push_back(menu_separator(theme));

  // One value picks the label and travels in the command, so the two agree: on the Hidden route
  // the row reads "Back to All" and sends `ToggleHidden{true}`.
  const bool hidden_shown = slot.route.is<views::Route::Hidden>();
  rows.push_back(menu_row(slot, "menu-hidden", "layers",
                          hidden_shown ? "Back to All" : "Show Hidden Items", std::nullopt)
                     .on_click(on_row(ToggleHidden{hidden_shown})));
  rows.push_back(menu_row(slot, "menu-info", "info-circle", core::menu_label(core::ToggleInfo{}),
                          cap(core::ToggleInfo{}, "i"))
                     .on_click(on_row(ToggleInfoPanel{})));
  rows.push_back(danger_menu_row(slot, "menu-empty-trash", "trash-bin-minimalistic",
                                 core::menu_label(core::EmptyTrash{}), cap(core::EmptyTrash{}))
                     .on_click(on_row(AskEmptyTrash{})));
  rows.push_back(menu_separator(theme));

  // Icon and label name the appearance the click leads to, not the present one: a light theme
  // shows the moon and "Switch to Dark Mode".
  rows.push_back(menu_row(slot, "menu-appearance", theme.is_light ? "moon" : "sun",
                          theme.is_light ? "Switch to Dark Mode" : "Switch to Light Mode",
                          cap(core::ToggleAppearance{}))
                     .on_click(on_row(SwitchAppearance{})));
  rows.push_back(menu_row(slot, "menu-shortcuts", "keyboard",
                          core::menu_label(core::ShowShortcuts{}), cap(core::ShowShortcuts{}, "?"))
                     .on_click(on_row(ShowShortcutsSheet{})));
  rows.push_back(menu_row(slot, "menu-settings", "settings", core::menu_label(core::OpenSettings{}),
                          cap(core::OpenSettings{}))
                     .on_click(on_row(ShowSettings{})));
  return rows;
}

// The scrim is the first child and the box the second, so the box lies over the backdrop that
// closes the menu.
Element more_menu(const SlotFrame& slot) {
  return kit::div()
      .id("more-menu")
      .absolute()
      .inset(0)
      .child(plain_scrim(false, slot.frame.theme, slot.send))
      .child(menu_frame(slot.frame, more_menu_rows(slot), kMoreMenuRight));
}

}  // namespace overlays
