// A row of the list view: the item's mark, title, domain and heart, with the tiles' pointer
// behaviour.
#include <string>

#include "ui/core/palette.h"
#include "ui/views/body_layout.h"
#include "ui/views/tile.h"
#include "ui/views/tile_card.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/widgets.h"

namespace views {

namespace {

using kit::div;
using kit::Element;

constexpr float kListRowGap = 10;
constexpr float kListRowPadX = 8;
constexpr float kListRowRadius = 8;
constexpr float kMark = 24;
constexpr float kMarkRadius = 6;
constexpr float kMarkIcon = 13;
constexpr float kTitleSize = 14;
constexpr int kTitleWeight = 600;
constexpr float kDomainSize = 13;
constexpr float kHeartIcon = 12;

// Tries the marks in order: a link takes its site mark even when it has a thumbnail, another item
// takes its thumbnail, and what is left gets a raised box of the same kMark size.
Element leading_mark(const records::Item& item, const views::TileCtx& ctx) {
  const theme::Theme& t = ctx.theme;
  if (item.kind == records::ItemKind::Link) {
    // A null library gives nullopt for the favicon; the domain is passed either way.
    const std::string domain = views::source_domain(item);
    return widgets::site_mark(ctx.library ? ctx.library->favicon(domain) : std::nullopt, domain, t,
                              kMark);
  }
  if (const thumbs::Thumb* thumb = ctx.thumb(item.id)) {
    return kit::img(thumb->path.string()).size(kMark).rounded(kMarkRadius);
  }
  Element box = div()
                    .flex()
                    .items_center()
                    .justify_center()
                    .size(kMark)
                    .rounded(kMarkRadius)
                    .bg(t.color(palette::kRaisedSurface));
  // An image or video without a thumbnail keeps the empty box; text, files and other kinds get the
  // document icon.
  if (item.kind != records::ItemKind::Image && item.kind != records::ItemKind::Video) {
    box.child(icons::icon("document", kMarkIcon).text_color(t.color(palette::kGreyText)));
  }
  return box;
}

}  // namespace

Element list_row(const records::ItemPtr& item, const views::TileCtx& ctx) {
  const theme::Theme& t = ctx.theme;
  // The morphing item's mark is drawn at opacity 0 rather than left out, so the row keeps the same
  // children in the same order.
  const bool morphing = ctx.morphing == item->id;
  Element row = div()
                    .id("row-" + item->id)
                    .h(kListRowHeight)
                    .flex_none()
                    .flex_row()
                    .items_center()
                    .gap(kListRowGap)
                    .pl(kListRowPadX)
                    .pr(kListRowPadX)
                    .rounded(kListRowRadius)
                    .cursor_pointer();
  if (ctx.is_selected(item->id)) {
    row.bg(t.color(palette::kAccentWash));
  } else {
    // hover_fill takes the row over by move, so its result has to be assigned back before any
    // child is added. A selected row keeps its wash and gets no hover fill.
    row = widgets::hover_fill(std::move(row), t, palette::kFaintInkWash);
  }
  // The mark, the title and the domain are the row's own items (no boxes around them): the rows
  // are most of what the list builds every frame.
  row.child(leading_mark(*item, ctx).flex_none().opacity(morphing ? 0.0f : 1.0f));
  // A minimum width of 0 lets the flex row shrink the text below its natural width, which truncate
  // needs to cut a long title.
  row.child(kit::text(item->display_title)
                .min_w(0)
                .truncate()
                .text_size(kTitleSize)
                .font_weight(kTitleWeight)
                .text_color(t.color(palette::kStrongText)));
  std::string domain = views::source_domain(*item);
  // An empty domain adds no child, so no gap is spent on it.
  if (!domain.empty()) {
    row.child(kit::text(std::move(domain))
                  .min_w(0)
                  .truncate()
                  .text_size(kDomainSize)
                  .text_color(t.color(palette::kDimText)));
  }
  if (item->favourite) {
    row.child(icons::icon("heart-bold", kHeartIcon).text_color(t.color(palette::kDimText)));
  }
  return tile_events(std::move(row), item, ctx, false);
}

}  // namespace views
