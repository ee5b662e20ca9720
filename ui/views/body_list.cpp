// The list view: one 34 px row per item, only the rows of the build band (body_layout.h) built,
// with two fixed spacers standing in for the rest.
#include "kit/app.h"
#include "kit/window.h"
#include "ui/views/body.h"
#include "ui/views/body_layout.h"
#include "ui/views/scroll_frame.h"
#include "ui/views/tile.h"

namespace views {

// Every item gets a rectangle in body.spots, but only the rows in [first, end) become elements;
// row i has its top at i × 34, so no heights need measuring.
kit::Element render_list(BodyState& body, const ViewFrame& view,
                         const std::vector<records::ItemPtr>& items, float height,
                         const std::optional<ScrollAnchor>& anchor) {
  const kit::ScrollHandle& handle = view.workspace_scroll;
  const auto top_of = [](size_t i) { return static_cast<float>(i) * views::kListRowHeight; };
  // Comes before the offset is read below, so that the row ranges and the new anchor use any
  // scroll position it sets.
  follow_anchor(anchor, AnchorLayout::List, view.route, items, top_of, handle);
  // From the first frame on, as the cards do.
  const auto [first, end] =
      views::list_range(items.size(), views::kListRowHeight, height, true, -handle.offset().y);
  const auto [shown_first, shown_end] =
      views::list_shown(items.size(), views::kListRowHeight, height, true, -handle.offset().y);
  // The ids must be in place before the rectangles are written. spot_ids also drops the memo's
  // record of its last rectangles, so a later cards or timeline layout writes its own in full.
  body.memo.spot_ids(body.memo.ids(items, body.items_from), body.spots);
  views::list_spot_rects(body.spots);
  body.spots_on_board = false;
  const views::TileCtx ctx = make_tile_ctx(view, false);
  auto scroller = kit::div()
                      .id("list-scroll")
                      .size_full()
                      .overflow_y_scroll()
                      .track_scroll(handle)
                      .flex_col()
                      .pr(views::kBodyPadX)
                      .pb(views::kBodyPadBottom)
                      .pl(views::kBodyPadX)
                      .child(kit::div().flex_none().h(static_cast<float>(first) *
                                                      views::kListRowHeight));
  const float scrolled = -handle.offset().y;
  for (size_t i = first; i < end; ++i) {
    note_built(body, items[i]->id, i >= shown_first && i < shown_end);
    // With no anchor held, the first row wholly on screen becomes it: scrolled 50 in a height of
    // 100, row 1 (top 34) is cut off and row 2 (68 to 102) is taken.
    if (!body.anchor && top_of(i) >= scrolled &&
        top_of(i) + views::kListRowHeight <= scrolled + height) {
      body.anchor = ScrollAnchor{AnchorLayout::List, view.route, items[i]->id, i, top_of(i)};
    }
    scroller.child(list_row(items[i], ctx));
  }
  // With the top spacer this keeps the rows' total height at items.size() × 34 whichever are
  // built, so the scroll range does not shift.
  scroller.child(
      kit::div().flex_none().h(static_cast<float>(items.size() - end) * views::kListRowHeight));
  return scroll::scroll_frame("list", handle, false, ctx.theme, std::move(scroller));
}

}  // namespace views
