// The cards view: the route's tiles in a masonry of equal columns, only those of the build band
// (body_layout.h) built, each at its displayed (possibly gliding) point.
#include "kit/app.h"
#include "kit/window.h"
#include "ui/views/body.h"
#include "ui/views/body_layout.h"
#include "ui/views/scroll_frame.h"
#include "ui/views/tile.h"

namespace views {

kit::Element render_cards(BodyState& body, const ViewFrame& view,
                          const std::vector<records::ItemPtr>& items, float width, float height,
                          const std::optional<ScrollAnchor>& anchor, kit::Window& window) {
  const views::Columns columns = views::columns_for(width);
  const views::TileCtx ctx = make_tile_ctx(view, false);
  const std::vector<float>& heights =
      body.memo.heights(items, ctx.thumbnails, columns.width, body.items_from);
  const views::LayoutIds& ids = body.memo.ids(items, body.items_from);
  // The masonry is packed as far as the frame builds (the rest when something needs it: a
  // scroll or a jump further down, the keyboard).
  const kit::ScrollHandle& handle = view.workspace_scroll;
  // Before its first layout the scroller stands where its offset says (the top, unless a scroll
  // was asked for): the first frame builds a screenful too, not every tile.
  const auto band_now = [&] {
    return views::build_band(height, true, -handle.offset().y, views::kCardsPadTop);
  };
  const auto reach = [](const std::optional<views::Band>& band) {
    return band ? band->bottom : views::kPackAll;
  };
  const views::Packed* packed = &body.memo.packed(heights, columns, reach(band_now()));

  // Items that came or went above the tile looked at leave it where it is on screen: the view
  // scrolls with it, and no tile glides for that.
  const auto top_of = [&](size_t i) {
    if (i >= packed->laid) packed = &body.memo.packed(heights, columns);
    return packed->points[i].y;
  };
  if (const float moved =
          follow_anchor(anchor, AnchorLayout::Cards, view.route, items, top_of, handle);
      moved != 0) {
    body.motion.shift(moved);
  }
  const auto band = band_now();
  packed = &body.memo.packed(heights, columns, reach(band));
  body.memo.cards_spots(ids, heights, columns.width, {views::kBodyPadX, views::kCardsPadTop},
                        body.spots);
  body.spots_on_board = false;
  std::optional<views::GlideBand> glide_band;
  if (band) glide_band = views::GlideBand{band->top, band->bottom};
  const views::GridMotion::Placed& placed =
      body.motion.place(view.route, view.frame.animations_on, ids, packed->points,
                        window.frame_time(), glide_band, packed->laid);
  body.wants_frame = placed.running;
  const float count = static_cast<float>(columns.count);
  auto area = kit::div()
                  .relative()
                  .w(columns.width * count + (count - 1) * views::kTileGap)
                  .h(packed->height);
  for (size_t i = 0; i < packed->laid; ++i) {
    const kit::Point at = placed.points[i];
    if (band && !band->meets(at.y, heights[i])) continue;
    if (!body.anchor && band && band->holds(at.y, heights[i])) {
      body.anchor =
          ScrollAnchor{AnchorLayout::Cards, view.route, items[i]->id, i, packed->points[i].y};
    }
    note_built(body, items[i]->id, !band || band->shows(at.y, heights[i]));
    area.child(kit::div().absolute().left(at.x).top(at.y).child(
        tile(items[i], ctx, columns.width, heights[i])));
  }
  auto scroller = kit::div()
                      .id("cards-scroll")
                      .size_full()
                      .overflow_y_scroll()
                      .track_scroll(handle)
                      .pt(views::kCardsPadTop)
                      .pr(views::kBodyPadX)
                      .pb(views::kBodyPadBottom)
                      .pl(views::kBodyPadX)
                      .child(std::move(area));
  return scroll::scroll_frame("cards", handle, false, ctx.theme, std::move(scroller));
}

}  // namespace views
