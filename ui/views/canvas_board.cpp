// The canvas board view: the route's tiles at their saved, live or default places, zoomed and
// shifted so that the board's top-left tile sits one margin from the content's corner, inside a
// box that scrolls on both axes; with the board's scrollbar and its tool bar. Tiles far outside
// the view are recorded but not built.
#include <string>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/views/body.h"
#include "ui/views/body_layout.h"
#include "ui/views/canvas_board.h"
#include "ui/views/canvas_layout.h"
#include "ui/views/scroll_frame.h"
#include "ui/views/tile.h"
#include "ui/views/tile_heights.h"

namespace views {

namespace {

using kit::div;
using kit::Element;

views::Spot spot_of(const kit::Bounds& b) {
  return views::Spot{b.origin.x, b.origin.y, b.size.width, b.size.height};
}

}  // namespace

bool press_board(BodyState& body, kit::Point position, const kit::Modifiers& modifiers) {
  if (body.canvas.tool == ::canvas::Tool::Hand) {
    body.canvas.pan = ::canvas::Pan{position, body.canvas.scroll.offset()};
    return false;
  }
  return !modifiers.shift && !modifiers.control;
}

std::vector<::canvas::Placed> board(const BodyState& body, const Route& route,
                                    const std::vector<records::ItemPtr>& items,
                                    const records::Library& library,
                                    const model::ThumbMemo& thumbnails) {
  const records::Board* stored = library.board(route.board_key(library));
  return ::canvas::layout(items, stored, body.canvas.live,
                          [&](const records::Item& item, float width) {
                            return views::tile_height(item, thumbnails, width);
                          });
}

Element render_canvas(BodyState& body, const ViewFrame& view, float width, float height) {
  body.canvas.viewport = {width, height};
  const theme::Theme& t = view.frame.theme;
  const records::LibraryPtr& lib = view.frame.library;
  const std::vector<::canvas::Placed> placed =
      board(body, view.route, body_items(body, view.route, lib), *lib, *view.thumbnails);
  const ::canvas::Extent extent = ::canvas::extent_of(placed);
  const float zoom = body.canvas.zoom;
  const views::TileCtx ctx = make_tile_ctx(view, true);

  body.spots.clear();
  body.spots.reserve(placed.size());
  body.spots.keep = lib;  // the placed items are the snapshot's
  body.memo.forget_spot_ids();
  // The board's view: the scrolling box as last laid out (inside the content card's border),
  // the workspace before its first layout.
  const kit::Size laid_out = body.canvas.scroll.bounds().size;
  const kit::Size shown =
      laid_out.width > 0 && laid_out.height > 0 ? laid_out : body.canvas.viewport;
  // The content fills the view at least, and no more on an axis the tiles do not need: a board
  // that fits the view's height does not scroll vertically by a border's width.
  Element content = div();
  const kit::Size size = ::canvas::content_size(extent, zoom, shown);
  content.relative().w(size.width).h(size.height).flex_none();
  // Only the tiles within kBandScreens viewports of the visible area are built (every tile is
  // still recorded in the spots); a large board pans quickly.
  const kit::Point scrolled{-body.canvas.scroll.offset().x, -body.canvas.scroll.offset().y};
  const bool cull = shown.width > 0 && shown.height > 0;
  const kit::Size beyond{views::kBandScreens * shown.width, views::kBandScreens * shown.height};
  const kit::Bounds near{{scrolled.x - beyond.width, scrolled.y - beyond.height},
                         {shown.width + 2 * beyond.width, shown.height + 2 * beyond.height}};
  const kit::Bounds seen{scrolled, shown};
  for (const ::canvas::Placed& p : placed) {
    const kit::Bounds rect = ::canvas::tile_rect(p, extent, zoom);
    body.spots.emplace_back(p.item->id, spot_of(rect));
    if (cull && (rect.right() < near.left() || rect.left() > near.right() ||
                 rect.bottom() < near.top() || rect.top() > near.bottom())) {
      continue;
    }
    note_built(body, p.item->id, !cull || rect.intersects(seen));
    Element tile = views::tile(p.item, ctx, rect.size.width, rect.size.height);
    content.child(div()
                      .absolute()
                      .left(rect.origin.x)
                      .top(rect.origin.y)
                      .w(rect.size.width)
                      .h(rect.size.height)
                      .child(std::move(tile)));
  }
  body.spots_on_board = true;

  Element scroller = div();
  scroller.id("canvas-scroll")
      .size_full()
      .overflow_scroll()
      .track_scroll(body.canvas.scroll)
      .when(body.canvas.tool == ::canvas::Tool::Hand, [](Element& e) { e.cursor_open_hand(); })
      .on_mouse_down(kit::MouseButton::Left,
                     [send = view.send](const kit::MouseDownEvent& e, kit::Window& window,
                                        kit::App& app) {
                       send(PressBoard{e.position, e.modifiers}, window, app);
                     })
      .child(std::move(content));
  // Wheel notches glide and the edges fade as in every other scrolling view; a board that only
  // scrolls sideways takes a vertical wheel sideways.
  return div()
      .id("canvas")
      .relative()
      .size_full()
      .child(scroll::ScrollFrame("canvas-frame", body.canvas.scroll, std::move(scroller))
                 .into_element())
      .child(scroll::ScrollFrame::scrollbar("canvas-bar", body.canvas.scroll, true, false, t))
      .child(render_canvas_toolbar(body, t, view.send));
}

}  // namespace views
