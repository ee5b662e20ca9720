// The timeline view: the route's items in runs of the same local day, each day a header and a
// masonry of its tiles. Only the headers and tiles of the build band (body_layout.h) are
// built (a library of many thousand items stays quick); the look is that of a full column.
#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/views/body.h"
#include "ui/views/body_layout.h"
#include "ui/views/scroll_frame.h"
#include "ui/views/tile.h"

namespace views {

namespace {

// The top padding and one text line take 8 + 24 = 32 pixels of a header's `kDayHeaderHeight` box.
constexpr float kHeaderPadTop = 8;
constexpr float kHeaderLineHeight = 24;
constexpr float kHeaderTextSize = 15;
constexpr int kHeaderWeight = 600;

}  // namespace

kit::Element render_timeline(BodyState& body, const ViewFrame& view,
                             const std::vector<records::ItemPtr>& items, float width, float height,
                             const std::optional<ScrollAnchor>& anchor) {
  const views::Columns columns = views::columns_for(width);
  const views::TileCtx ctx = make_tile_ctx(view, false);
  // The order of these calls matters: `timeline` works from the memo's last `heights` and `groups`
  // results, and `timeline_spots` from its last `timeline` result. Passing `items_from` as owner
  // spares the memo a copy of the items.
  const std::vector<float>& heights =
      body.memo.heights(items, ctx.thumbnails, columns.width, body.items_from);
  const std::vector<views::DayGroup>& groups = body.memo.groups(items);
  const views::TimelineLayout& layout = body.memo.timeline(groups, heights, columns);
  // Every item gets its entry in the spots here, whether or not its tile is built below.
  body.memo.timeline_spots(body.memo.ids(items, body.items_from), heights,
                                 columns.width, body.spots);
  body.spots_on_board = false;

  const kit::ScrollHandle& handle = view.workspace_scroll;
  const auto top_of = [&](size_t i) { return layout.points[i].y; };
  // Comes before the band is computed, so that the band uses any offset set here. The offset is
  // negative when scrolled down: -300 puts the view's top at 300 in the column.
  follow_anchor(anchor, AnchorLayout::Timeline, view.route, items, top_of, handle);
  // From the first frame on, as the cards do.
  const auto band = views::build_band(height, true, -handle.offset().y, 0);
  // The area takes the full layout height, so the scroll range stays the same however few tiles
  // are built.
  auto area = kit::div().relative().w_full().h(layout.height);
  for (size_t g = 0; g < groups.size(); ++g) {
    const float top = layout.group_tops[g];
    // Without a band nothing is skipped, and each tile below counts as shown.
    if (band && !band->meets(top, views::kDayHeaderHeight)) continue;
    area.child(kit::div()
                   .absolute()
                   .left(0)
                   .right(0)
                   .top(top)
                   .h(views::kDayHeaderHeight)
                   .pt(kHeaderPadTop)
                   .line_height(kHeaderLineHeight)
                   .text_size(kHeaderTextSize)
                   .font_weight(kHeaderWeight)
                   .text_color(ctx.theme.color(palette::kGreyText))
                   .child(groups[g].label));
  }
  for (size_t i = 0; i < items.size(); ++i) {
    const kit::Point at = layout.points[i];
    if (band && !band->meets(at.y, heights[i])) continue;
    note_built(body, items[i]->id, !band || band->shows(at.y, heights[i]));
    // Set only while empty, so the first tile in item order that the band holds becomes the next
    // frame's anchor and later ones leave it alone.
    if (!body.anchor && band && band->holds(at.y, heights[i])) {
      body.anchor = ScrollAnchor{AnchorLayout::Timeline, view.route, items[i]->id, i, at.y};
    }
    // The points' x already includes the body's left padding, which the scroller adds again around
    // the area: a point at `kBodyPadX` must land at left 0. The y needs no such shift, as the
    // scroller has no top padding.
    area.child(kit::div()
                   .absolute()
                   .left(at.x - views::kBodyPadX)
                   .top(at.y)
                   .child(tile(items[i], ctx, columns.width, heights[i])));
  }
  auto scroller = kit::div()
                      .id("timeline-scroll")
                      .size_full()
                      .overflow_y_scroll()
                      .track_scroll(handle)
                      .pr(views::kBodyPadX)
                      .pb(views::kBodyPadBottom)
                      .pl(views::kBodyPadX)
                      .child(std::move(area));
  return scroll::scroll_frame("timeline", handle, false, ctx.theme, std::move(scroller));
}

}  // namespace views
