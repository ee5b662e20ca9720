// The workspace body's dispatch: the preview when one is open, else the route's items in the
// view mode (Links shows as a list while the mode is Cards), or the empty state.
#include <algorithm>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/overlays/preview_overlay.h"
#include "ui/shell/shell.h"

namespace shell {

const std::vector<model::ItemPtr>& Shell::body_items(const model::LibraryPtr& lib) {
  if (lib != body.items_from || route != body.items_route) {
    body.items = items_for(route, *lib);
    body.items_from = lib;
    body.items_route = route;
    body.memo.items_changed();
  }
  return body.items;
}

bool Shell::tile_visible(const std::string& id) const {
  return std::find(body.built.begin(), body.built.end(), id) != body.built.end();
}

kit::Element Shell::render_workspace_body(kit::Window& window, Cx& cx) {
  if (media.preview) {
    if (const model::ItemPtr item = library(cx.app())->entry(*media.preview)) {
      return overlays::render_preview(*this, item, cx);
    }
  }
  return render_body(workspace_size.width, workspace_size.height, window, cx);
}

kit::Element Shell::render_body(float width, float height, kit::Window& window, Cx& cx) {
  const model::LibraryPtr lib = library(cx.app());
  const std::vector<model::ItemPtr>& items = body_items(lib);
  body.built.clear();
  body.spots_from = lib;
  body.spots_route = route;
  if (items.empty()) {
    body.spots.clear();
    body.spots_on_board = false;
    return render_empty(*lib, window, cx);
  }
  if (route.is<Route::Links>() && body.view_mode == views::ViewMode::Cards) {
    return render_list(items, height, window, cx);
  }
  switch (body.view_mode) {
    case views::ViewMode::Cards:
      return render_cards(items, width, height, window, cx);
    case views::ViewMode::List:
      return render_list(items, height, window, cx);
    case views::ViewMode::Timeline:
      return render_timeline(items, width, height, cx);
    case views::ViewMode::Canvas:
      return render_canvas(width, height, window, cx);
  }
  return kit::div();
}

}  // namespace shell
