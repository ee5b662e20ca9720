// What the pointer does on a tile or a list row: a press selects (and on the board starts
// moving tiles), a click finishes a pending selection, a right press opens the item menu, hover
// is tracked for the tiles' washes, and a drag carries the item, or the whole selection when the
// item is part of it, to the sidebar and other targets in the window.
#include <memory>
#include <string>
#include <vector>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/views/canvas_board.h"
#include "ui/views/drag_preview.h"
#include "ui/views/tile.h"

namespace views {

namespace {

using shell::Shell;

// The payload of a drag started on `item`: the selection when the item is part of a selection
// of two or more, else the item alone.
views::TileDrag drag_payload(const records::Item& item, const views::TileCtx& ctx,
                             const std::optional<std::string>& thumbnail) {
  views::TileDrag drag;
  drag.thumbnail = thumbnail;
  const size_t count = ctx.selected_count();
  if (count >= 2 && ctx.is_selected(item.id)) {
    // Aliases the shared selection list: no copy per tile.
    drag.ids = std::shared_ptr<const std::vector<std::string>>(ctx.selected, &ctx.selected->ids());
    drag.label = std::to_string(count) + " items";
  } else {
    drag.ids = std::make_shared<const std::vector<std::string>>(1, item.id);
    drag.label = item.display_title;
  }
  return drag;
}

}  // namespace

kit::Element tile_events(kit::Element element, const records::ItemPtr& item,
                         const views::TileCtx& ctx, bool tracks_hover, Cx& cx) {
  const std::string& id = item->id;
  const bool on_board = ctx.on_board;
  element.on_mouse_down(kit::MouseButton::Left,
                        cx.listener([id, on_board](Shell& self, const kit::MouseDownEvent& e,
                                                   kit::Window& window, Cx& cx) {
                          self.click_item(id, e.click_count, e.modifiers, window, cx);
                          if (!on_board) return;
                          window.stop_propagation();
                          if (e.click_count < 2)
                            begin_canvas_drag(self, id, e.position.x, e.position.y, cx);
                        }));
  element.on_click(cx.listener([id](Shell& self, const kit::ClickEvent&, kit::Window&, Cx& cx) {
    self.release_item(id, cx);
  }));
  element.on_mouse_down(kit::MouseButton::Right, cx.listener([id](Shell& self,
                                                                  const kit::MouseDownEvent& e,
                                                                  kit::Window& window, Cx& cx) {
    window.stop_propagation();
    if (!self.selection.contains(id)) {
      self.selection = {id};
    }
    self.overlays.overlay = overlays::Overlay::ContextMenu{
        overlays::MenuTarget{overlays::MenuTarget::Items{self.selection}}, e.position};
    cx.notify();
  }));
  if (tracks_hover) {
    element.on_hover([weak = cx.weak_entity(), id](bool hovered, kit::Window&, kit::App& app) {
      weak.update(app, [&](Shell& self, Cx& cx) {
        if (hovered) {
          if (self.hovered_tile == id) return;
          self.hovered_tile = id;
        } else {
          // Any leave clears the id; the next enter sets it again.
          if (!self.hovered_tile) return;
          self.hovered_tile.reset();
        }
        cx.notify();
      });
    });
  }
  if (!on_board) {
    const thumbs::Thumb* thumb = ctx.thumb(id);
    std::optional<std::string> thumbnail;
    if (thumb) thumbnail = thumb->path.string();
    element.on_drag(drag_payload(*item, ctx, thumbnail), views::new_drag_preview);
  }
  return element;
}

}  // namespace views
