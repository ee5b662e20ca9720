// The workspace body's dispatch: the preview when one is open, else the route's items in the
// view mode (Links shows as a list while the mode is Cards), or the empty state.
#include <algorithm>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/shell/shell.h"

namespace shell {

const std::vector<model::ItemPtr>& Shell::body_items(const model::LibraryPtr& lib) {
  if (lib != body_items_from_ || route != body_items_route_) {
    body_items_ = items_for(route, *lib);
    body_items_from_ = lib;
    body_items_route_ = route;
    body_memo_.items_changed();
  }
  return body_items_;
}

bool Shell::tile_visible(const std::string& id) const {
  return std::find(built_.begin(), built_.end(), id) != built_.end();
}

kit::Element Shell::render_workspace_body(kit::Window& window, Cx& cx) {
  if (media.preview) {
    if (const model::ItemPtr item = library(cx.app())->entry(*media.preview)) {
      return render_preview(item, cx);
    }
  }
  return render_body(workspace_size.width, workspace_size.height, window, cx);
}

kit::Element Shell::render_body(float width, float height, kit::Window& window, Cx& cx) {
  const model::LibraryPtr lib = library(cx.app());
  const std::vector<model::ItemPtr>& items = body_items(lib);
  built_.clear();
  spots_from_ = lib;
  spots_route_ = route;
  if (items.empty()) {
    spots.clear();
    spots_on_board = false;
    return render_empty(*lib, window, cx);
  }
  if (route.is<Route::Links>() && view_mode == ViewMode::Cards) {
    return render_list(items, height, window, cx);
  }
  switch (view_mode) {
    case ViewMode::Cards:
      return render_cards(items, width, height, window, cx);
    case ViewMode::List:
      return render_list(items, height, window, cx);
    case ViewMode::Timeline:
      return render_timeline(items, width, height, cx);
    case ViewMode::Canvas:
      return render_canvas(width, height, window, cx);
  }
  return kit::div();
}

}  // namespace shell
