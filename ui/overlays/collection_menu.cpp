#include "ui/overlays/collection_menu.h"

#include <utility>

#include "ui/overlays/menu_commands.h"
#include "ui/overlays/menu_row.h"

namespace overlays {

using kit::Element;
using shell::Shell;

namespace {

constexpr const char* kDeleteRow = "ctx-col-delete";

// A click on a row runs `f` on the Shell.
template <class F>
kit::Handler<kit::ClickEvent> on_row(Shell::Cx& cx, F f) {
  return cx.listener([f = std::move(f)](Shell& self, const kit::ClickEvent&, kit::Window& window,
                                        Shell::Cx& cx) { f(self, window, cx); });
}

}  // namespace

std::vector<Element> collection_menu(Shell& shell, const std::string& id,
                                     const records::Library& library, const theme::Theme& theme,
                                     Shell::Cx& cx) {
  const records::Collection* collection = library.collection(id);
  if (!collection || !collection->live()) return {};
  const bool pinned = collection->pinnedAt.has_value();

  std::vector<Element> rows;
  rows.push_back(menu_row("ctx-col-open", "folder", "Open", std::nullopt, theme)
                     .on_click(on_row(cx, [id](Shell& s, kit::Window&, Shell::Cx& cx) {
                       collection_open(s, id, cx);
                     })));
  rows.push_back(menu_row("ctx-col-rename", "pen", "Rename\u2026", std::nullopt, theme)
                     .on_click(on_row(cx, [id](Shell& s, kit::Window& w, Shell::Cx& cx) {
                       collection_rename(s, id, w, cx);
                     })));
  rows.push_back(menu_row("ctx-col-new", "plus", "New Collection Inside", std::nullopt, theme)
                     .on_click(on_row(cx, [id](Shell& s, kit::Window& w, Shell::Cx& cx) {
                       collection_new_inside(s, id, w, cx);
                     })));
  rows.push_back(menu_row("ctx-col-pin", "pin", pinned ? "Unpin Collection" : "Pin to Top",
                          std::nullopt, theme)
                     .on_click(on_row(cx, [id, pinned](Shell& s, kit::Window& w, Shell::Cx& cx) {
                       collection_pin(s, id, pinned, w, cx);
                     })));
  if (collection->parentId) {
    rows.push_back(
        menu_row("ctx-col-top", "arrow-up-right", "Move to Top Level", std::nullopt, theme)
            .on_click(on_row(cx, [id](Shell& s, kit::Window& w, Shell::Cx& cx) {
              collection_to_top(s, id, w, cx);
            })));
  }
  Element remove = danger_menu_row(kDeleteRow, "trash-bin-minimalistic", "Delete Collection",
                                   std::nullopt, shell.overlays.menu_hover == kDeleteRow, theme)
                       .on_click(on_row(cx, [id](Shell& s, kit::Window& w, Shell::Cx& cx) {
                         collection_delete(s, id, w, cx);
                       }));
  rows.push_back(track_menu_hover(std::move(remove), kDeleteRow, cx));
  return rows;
}

}  // namespace overlays
