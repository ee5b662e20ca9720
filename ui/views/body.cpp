// The workspace body's dispatch: the route's items in the view mode (Links shows as a list while
// the mode is Cards), or the empty state.
#include <algorithm>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/views/body.h"
#include "ui/views/canvas_board.h"

namespace views {

const std::vector<records::ItemPtr>& body_items(shell::Shell& shell,
                                                const records::LibraryPtr& lib) {
  if (lib != shell.body.items_from || shell.route != shell.body.items_route) {
    shell.body.items = shell.items_for(shell.route, *lib);
    shell.body.items_from = lib;
    shell.body.items_route = shell.route;
    shell.body.memo.items_changed();
  }
  return shell.body.items;
}

std::optional<size_t> position_of(const std::vector<records::ItemPtr>& items,
                                  const std::string& id) {
  const auto it = std::find_if(items.begin(), items.end(),
                               [&](const records::ItemPtr& item) { return item->id == id; });
  if (it == items.end()) return std::nullopt;
  return static_cast<size_t>(it - items.begin());
}

bool tile_visible(const BodyState& body, const std::string& id) {
  return std::find(body.built.begin(), body.built.end(), id) != body.built.end();
}

kit::Element render_body(shell::Shell& shell, float width, float height, kit::Window& window,
                         Cx& cx) {
  const records::LibraryPtr lib = shell.library(cx.app());
  const std::vector<records::ItemPtr>& items = body_items(shell, lib);
  shell.body.built.clear();
  shell.body.spots_from = lib;
  shell.body.spots_route = shell.route;
  if (items.empty()) {
    shell.body.spots.clear();
    shell.body.spots_on_board = false;
    return render_empty(shell, *lib, window, cx);
  }
  if (shell.route.is<views::Route::Links>() && shell.body.view_mode == views::ViewMode::Cards) {
    return render_list(shell, items, height, window, cx);
  }
  switch (shell.body.view_mode) {
    case views::ViewMode::Cards:
      return render_cards(shell, items, width, height, window, cx);
    case views::ViewMode::List:
      return render_list(shell, items, height, window, cx);
    case views::ViewMode::Timeline:
      return render_timeline(shell, items, width, height, cx);
    case views::ViewMode::Canvas:
      return render_canvas(shell, width, height, window, cx);
  }
  return kit::div();
}

}  // namespace views
