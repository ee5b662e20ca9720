// The workspace body's dispatch: the route's items in the view mode (Links shows as a list while
// the mode is Cards), or the empty state.
#include <algorithm>
#include <utility>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/views/body.h"
#include "ui/views/canvas_board.h"
#include "ui/views/route_items.h"

namespace views {

const std::vector<records::ItemPtr>& body_items(BodyState& body, const Route& route,
                                                const records::LibraryPtr& lib) {
  if (lib != body.items_from || route != body.items_route) {
    // While the view holds what it shows, the items listed before (kept alive with their
    // snapshot) where the listing changed them tell which are new.
    const bool hold = body.hold_new && body.items_from && route == body.items_route;
    const records::LibraryPtr kept = hold ? body.items_from : nullptr;
    std::vector<const records::Item*> replaced;
    const size_t waited = body.new_items.waiting();
    body.listing.list(route, *lib, body.items, hold ? &replaced : nullptr);
    body.items_from = lib;
    body.items_route = route;
    body.new_items.take(body.items, body.listing.patched(), hold ? &replaced : nullptr);
    // While every item shows, before and now, the memo lines them up from where the listing
    // changed them.
    const bool all_shown = waited == 0 && body.new_items.waiting() == 0;
    body.memo.items_changed(all_shown ? std::optional(body.listing.patched()) : std::nullopt);
  }
  return body.new_items.waiting() > 0 ? body.new_items.shown() : body.items;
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

void note_built(BodyState& body, const std::string& id, bool on_screen) {
  (on_screen ? body.built : body.built_beyond).push_back(id);
}

void lay_out_all(BodyState& body) {
  body.memo.lay_out_all(body.spots);
}

namespace {

kit::Element render_view(BodyState& body, const ViewFrame& view,
                         const std::vector<records::ItemPtr>& items, float width, float height,
                         const std::optional<ScrollAnchor>& anchor, kit::Window& window) {
  if (items.empty()) {
    body.spots.clear();
    body.spots_on_board = false;
    return render_empty(view);
  }
  if (view.route.is<views::Route::Links>() && body.view_mode == views::ViewMode::Cards) {
    return render_list(body, view, items, height, anchor);
  }
  switch (body.view_mode) {
    case views::ViewMode::Cards:
      return render_cards(body, view, items, width, height, anchor, window);
    case views::ViewMode::List:
      return render_list(body, view, items, height, anchor);
    case views::ViewMode::Timeline:
      return render_timeline(body, view, items, width, height, anchor);
    case views::ViewMode::Canvas:
      return render_canvas(body, view, width, height);
  }
  return kit::div();
}

}  // namespace

kit::Element render_body(BodyState& body, const ViewFrame& view, float width, float height,
                         kit::Window& window) {
  const records::LibraryPtr& lib = view.frame.library;
  // Scrolled down, the cards and the timeline hold what they show while items come in; at the
  // top, or in another view, everything shows.
  const bool masonry = (body.view_mode == ViewMode::Cards && !view.route.is<Route::Links>()) ||
                       body.view_mode == ViewMode::Timeline;
  body.hold_new = masonry && view.workspace_scroll.offset().y < 0;
  const auto release = [&] {
    body.new_items.release();
    body.memo.items_changed();
  };
  if (!body.hold_new && body.new_items.waiting() > 0) release();
  // Nothing left of what was shown: what came in shows.
  if (body_items(body, view.route, lib).empty() && body.new_items.waiting() > 0) release();
  const std::vector<records::ItemPtr>& items = body_items(body, view.route, lib);
  body.built.clear();
  body.built_beyond.clear();
  body.spots_from = lib;
  body.spots_route = view.route;
  body.wants_frame = false;
  // The tile a frame is held by counts for the next frame only.
  const std::optional<ScrollAnchor> anchor = std::exchange(body.anchor, std::nullopt);
  kit::Element element = render_view(body, view, items, width, height, anchor, window);
  body.built.insert(body.built.end(), body.built_beyond.begin(), body.built_beyond.end());
  if (!masonry || items.empty()) return element;
  auto held = kit::div().relative().size_full().child(std::move(element));
  if (const size_t waiting = body.new_items.waiting()) held.child(render_new_items(waiting, view));
  return held;
}

}  // namespace views
