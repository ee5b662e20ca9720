#include "ui/overlays/item_menu.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "kit/window.h"
#include "ui/core/actions.h"
#include "ui/core/keymap.h"
#include "ui/overlays/item_menu_commands.h"
#include "ui/overlays/menu_frame.h"
#include "ui/overlays/menu_row.h"
#include "ui/widgets/keycap.h"

namespace overlays {

using kit::Element;
using shell::Shell;

namespace {

constexpr const char* kTrashRow = "ctx-trash";

// A click on a row runs `f` with the Shell, a copy of the captured ids and the window.
template <class F>
kit::Handler<kit::ClickEvent> on_row(Shell::Cx& cx, const std::vector<std::string>& ids, F f) {
  return cx.listener([ids, f = std::move(f)](Shell& self, const kit::ClickEvent&,
                                             kit::Window& window,
                                             Shell::Cx& cx) { f(self, ids, window, cx); });
}

// The trash row's key cap (the keys of Delete) in the row's colour.
Element trash_cap(kit::Hsla colour, bool hovered, const theme::Theme& theme) {
  const float face = hovered ? kTrashCapHoverAlpha : kTrashCapAlpha;
  return widgets::keycap(core::cap_text(core::Delete{}), theme)
      .bg(colour.opacity(face))
      .border_color(colour.opacity(kTrashCapEdgeAlpha))
      .text_color(colour);
}

}  // namespace

std::vector<Element> item_menu(Shell& shell, const std::vector<std::string>& ids,
                               const records::Library& library, const theme::Theme& theme,
                               Shell::Cx& cx) {
  const records::Item* single = ids.size() == 1 ? library.item(ids.front()) : nullptr;
  const bool all_favourite =
      !ids.empty() && std::all_of(ids.begin(), ids.end(), [&](const std::string& id) {
        const records::Item* item = library.item(id);
        return item && item->favourite;
      });
  const bool hidden_route = shell.route.is<views::Route::Hidden>();
  const bool trash_route = shell.route.is<views::Route::Trash>();
  // The key cap of the action's binding (written `keystroke`, else its first).
  auto cap = [&](const kit::Action& action, std::string_view keystroke = {}) {
    return std::optional<Element>(widgets::keycap(core::cap_text(action, keystroke), theme));
  };

  std::vector<Element> rows;
  if (single) {
    rows.push_back(menu_row("ctx-open", "zoom-in", "Open", cap(core::TogglePreview{}), theme)
                       .on_click(on_row(cx, ids, item_menu_open)));
    rows.push_back(
        menu_row("ctx-info", "info-circle", "Get Info", cap(core::ToggleInfo{}, "i"), theme)
            .on_click(on_row(cx, ids, item_menu_info)));
    rows.push_back(menu_row("ctx-rename", "pen", "Rename\u2026", cap(core::RenameItem{}), theme)
                       .on_click(on_row(cx, ids, item_menu_rename)));
  }
  rows.push_back(menu_row("ctx-move", "folder", "Move to Collection\u2026",
                          cap(core::MoveToCollection{}), theme)
                     .on_click(on_row(cx, ids, item_menu_move)));
  rows.push_back(
      menu_row("ctx-fav", all_favourite ? "heart-bold" : "heart",
               all_favourite ? "Remove from Favourites" : "Favourite", cap(core::ToggleFavourite{}),
               theme)
          .on_click(on_row(
              cx, ids, [all_favourite](Shell& s, const auto& ids, kit::Window& w, Shell::Cx& cx) {
                item_menu_favourite(s, ids, !all_favourite, w, cx);
              })));
  rows.push_back(
      menu_row("ctx-hide", "layers", hidden_route ? "Show in All Views" : "Hide from the All View",
               cap(core::Hide{}), theme)
          .on_click(on_row(
              cx, ids, [hidden_route](Shell& s, const auto& ids, kit::Window& w, Shell::Cx& cx) {
                item_menu_hide(s, ids, !hidden_route, w, cx);
              })));
  if (std::optional<std::string> title = item_menu_copy_title(ids, library)) {
    rows.push_back(menu_row("ctx-copy", "copy", std::move(*title), cap(core::CopyItems{}), theme)
                       .on_click(on_row(cx, ids, item_menu_copy)));
  }
  if (single && single->sourceURL && single->kind != records::ItemKind::Link) {
    rows.push_back(menu_row("ctx-copy-link", "link", "Copy the Link", std::nullopt, theme)
                       .on_click(on_row(cx, ids, item_menu_copy_link)));
  }
  if (single && single->path) {
    rows.push_back(menu_row("ctx-reveal", "folder", "Show in Folder", std::nullopt, theme)
                       .on_click(on_row(cx, ids, item_menu_reveal)));
  }
  rows.push_back(menu_separator(theme));
  if (trash_route) {
    rows.push_back(
        menu_row("ctx-trash", "arrow-up-right", "Restore from Trash", cap(core::Delete{}), theme)
            .on_click(on_row(cx, ids, item_menu_restore)));
  } else {
    const bool hovered = shell.overlays.menu_hover == kTrashRow;
    Element trash =
        danger_menu_row(kTrashRow, "trash-bin-minimalistic", "Move to Trash",
                        trash_cap(danger_colour(hovered, theme), hovered, theme), hovered, theme)
            .on_click(on_row(cx, ids, item_menu_trash));
    rows.push_back(track_menu_hover(std::move(trash), kTrashRow, cx));
  }
  return rows;
}

}  // namespace overlays
