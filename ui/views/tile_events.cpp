// What the pointer does on a tile or a list row: a press selects (and on the board starts
// moving tiles), a click finishes a pending selection, a right press opens the item menu, hover
// is tracked for the tiles' washes, and a drag carries the item, or the whole selection when the
// item is part of it, to the sidebar and other targets in the window.
#include <memory>
#include <string>
#include <vector>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/count_text.h"
#include "ui/views/drag_preview.h"
#include "ui/views/tile.h"

namespace views {

namespace {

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
    drag.label = core::count_items(count);
  } else {
    drag.ids = std::make_shared<const std::vector<std::string>>(1, item.id);
    drag.label = item.display_title;
  }
  return drag;
}

}  // namespace

kit::Element tile_events(kit::Element element, const records::ItemPtr& item,
                         const views::TileCtx& ctx, bool tracks_hover) {
  const std::string& id = item->id;
  const bool on_board = ctx.on_board;
  element.on_mouse_down(kit::MouseButton::Left, [send = ctx.send, id, on_board](
                                                    const kit::MouseDownEvent& e,
                                                    kit::Window& window, kit::App& app) {
    (*send)(PressTile{id, e.click_count, e.modifiers, e.position, on_board}, window, app);
    // On the board the press is the tile's alone: the board under it neither pans nor clears.
    if (on_board) window.stop_propagation();
  });
  element.on_click([send = ctx.send, id](const kit::ClickEvent&, kit::Window& window,
                                         kit::App& app) { (*send)(ReleaseTile{id}, window, app); });
  element.on_mouse_down(kit::MouseButton::Right, [send = ctx.send, id](const kit::MouseDownEvent& e,
                                                                       kit::Window& window,
                                                                       kit::App& app) {
    window.stop_propagation();
    (*send)(OpenItemMenu{id, e.position}, window, app);
  });
  if (tracks_hover) {
    element.on_hover([send = ctx.send, id](bool hovered, kit::Window& window, kit::App& app) {
      (*send)(HoverTile{id, hovered}, window, app);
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
