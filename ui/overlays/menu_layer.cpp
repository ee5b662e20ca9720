/*
 * Picks the open menu from the shell's overlay and wraps it, with a scrim behind, in a layer
 * filling the window. The more menu builds its own element, the plus menu hangs under the header,
 * and both context menus share one path that differs only in rows and id. The rows must exist
 * before the box is placed, since their number goes into the position.
 */
#include "ui/overlays/menu_layer.h"

#include <utility>
#include <variant>
#include <vector>

#include "kit/animation.h"
#include "library/orlith.h"
#include "ui/overlays/collection_menu.h"
#include "ui/overlays/item_menu.h"
#include "ui/overlays/menu_frame.h"
#include "ui/overlays/more_menu.h"
#include "ui/overlays/plus_menu.h"

namespace overlays {

using kit::Element;
using shell::Overlay;
using shell::Shell;

namespace {

// The scrim is added first so that the menu lies above it and gets the presses on its own area.
Element layer(std::string id, Element scrim, Element menu) {
  return kit::div()
      .id(std::move(id))
      .absolute()
      .inset(0)
      .child(std::move(scrim))
      .child(std::move(menu));
}

}  // namespace

Element menu_scrim(Shell::Cx& cx) {
  // Shared by both buttons, so a right press outside the menu dismisses it just as a left press
  // does.
  auto close = [](Shell& self, const kit::MouseDownEvent&, kit::Window& window, Shell::Cx& cx) {
    self.close_overlay(window, cx);
  };
  return kit::div()
      .id("scrim")
      .absolute()
      .inset(0)
      .on_mouse_down(kit::MouseButton::Left, cx.listener(close))
      .on_mouse_down(kit::MouseButton::Right, cx.listener(close));
}

std::optional<Element> menu_layer(Shell& shell, kit::Window& window, Shell::Cx& cx) {
  if (shell.overlay.is<Overlay::MoreMenu>()) return more_menu(shell, window, cx);
  const theme::Theme& theme = shell::current_theme(cx.app());
  if (shell.overlay.is<Overlay::PlusMenu>()) {
    std::vector<Element> rows = plus_menu_rows(theme, orlith::default_root().has_value());
    return layer("plus-menu-layer", menu_scrim(cx),
                 menu_frame(shell, theme, std::move(rows), kPlusMenuRight).id("plus-menu"));
  }
  const auto* menu = shell.overlay.get<Overlay::ContextMenu>();
  // Any other overlay is not a menu and gives no layer.
  if (!menu) return std::nullopt;
  // Held in a local so the library outlives the references handed to the row builders.
  const model::LibraryPtr library = shell.library(cx.app());
  std::vector<Element> rows;
  const char* id = "item-menu";
  if (const auto* items = std::get_if<shell::MenuTarget::Items>(&menu->target.value)) {
    rows = item_menu(shell, items->ids, *library, theme, cx);
  } else {
    // `std::get` throws when the target is neither items nor a collection, so a new kind of target
    // needs its own branch here.
    const auto& collection = std::get<shell::MenuTarget::Collection>(menu->target.value);
    rows = collection_menu(shell, collection.id, *library, theme, cx);
    id = "collection-menu";
  }
  // The count must be read before the next line moves the rows into the box. It counts every
  // element, the item menu's separator included.
  const kit::Point at = context_menu_origin(menu->at, window.viewport_size(), rows.size());
  Element box = menu_list(theme, std::move(rows)).id(id).absolute().left(at.x).top(at.y);
  if (shell.animations_on()) {
    // The drop uses the margin, leaving `left` and `top` at the computed origin: it starts 4 px
    // above and ends at 0.
    box.with_animation("context-in",
                       {kit::milliseconds(kContextInMs), kit::linear, kit::Playback::Once},
                       [](Element& e, float t) { e.opacity(t).mt(-kContextInDrop * (1 - t)); });
  }
  return layer("context-menu-layer", menu_scrim(cx), std::move(box));
}

}  // namespace overlays
