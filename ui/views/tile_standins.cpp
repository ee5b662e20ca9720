// Plain tiles and rows, the tile height rule and an empty board, standing in for the real tiles
// and the canvas board until they land: a tile is a raised card with the item's title, a row
// the title on one line; both select on a press.
#include <algorithm>
#include <cmath>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/shell/palette.h"
#include "ui/shell/shell.h"
#include "ui/views/body_layout.h"

namespace shell {

namespace {

using kit::div;
using kit::Element;

constexpr float kCardInset = 4;
constexpr float kCardRadius = 10;
constexpr float kTileRadius = 12;
constexpr float kSelectionBorder = 2;
constexpr float kRowRadius = 8;
constexpr float kCardPad = 12;
constexpr float kTitleSize = 13;
constexpr float kRowTitleSize = 14;
constexpr int kTitleWeight = 600;
constexpr float kMinAspect = 0.45f;
constexpr float kMaxAspect = 2.6f;
constexpr float kLinkCaption = 62;
constexpr float kBareLink = 78;
constexpr float kNoteBase = 52;
constexpr float kNoteLine = 20;
constexpr float kNoteCharWidth = 7.2f;
constexpr float kNoteMinChars = 10;
constexpr float kNoteMaxLines = 7;
constexpr float kMinFileHeight = 90;
constexpr float kBareFile = 110;

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "é" is C3 A9, where C3 counts
// and A9 does not, giving 1. A byte count would make accented notes too tall.
size_t code_points(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// The listener captures its own copy of `id`, since the press comes after the building call has
// returned. click_item gets the click count and modifiers and decides what they do to the
// selection.
Element with_press(Element e, const std::string& id, Shell::Cx& cx) {
  return e.on_mouse_down(kit::MouseButton::Left,
                         cx.listener([id](Shell& self, const kit::MouseDownEvent& ev,
                                          kit::Window& window, Shell::Cx& cx) {
                           self.click_item(id, ev.click_count, ev.modifiers, window, cx);
                         }));
}

}  // namespace

// Gathers once what tile and list_row read for every item. The ids go into a set, so each item's
// selected test is a lookup instead of a walk through the selection.
views::TileCtx Shell::tile_ctx(bool on_board, const kit::App& app) const {
  views::TileCtx ctx;
  ctx.selected.reserve(selection.size());
  for (const std::string& id : selection) ctx.selected.insert(id);
  ctx.selected_count = selection.size();
  ctx.library = library(app);
  ctx.thumbnails = library_model.read(app).thumb_memo();
  ctx.theme = current_theme(app);
  ctx.on_board = on_board;
  return ctx;
}

float Shell::tile_height(const model::Item& item, const model::ThumbMemo& thumbs, float width) {
  const auto* thumb = thumbs.find(item.id);
  // The clamp keeps extreme pictures from becoming slivers or towers: at width 260, aspect 4
  // counts as 2.6 and gives 100, aspect 0.2 counts as 0.45 and gives 578.
  const auto picture = [&](float aspect) {
    return std::round(width / std::clamp(aspect, kMinAspect, kMaxAspect));
  };
  // Call only after `thumb && *thumb` has passed, as it dereferences both. A recorded height of 0
  // is taken as 1, which avoids dividing by zero.
  const auto thumb_aspect = [&]() {
    const auto& t = **thumb;
    return static_cast<float>(t.width) / static_cast<float>(std::max<uint32_t>(t.height, 1));
  };
  switch (item.kind) {
    case model::ItemKind::Image:
    case model::ItemKind::Video: {
      if (thumb && *thumb) return picture(thumb_aspect());
      // Without a thumbnail the item's own size serves, if both sides are present and positive;
      // otherwise the tile is square.
      if (item.width && item.height && *item.width > 0 && *item.height > 0) {
        return picture(*item.width / *item.height);
      }
      return picture(1);
    }
    case model::ItemKind::Link:
      return thumb && *thumb ? picture(thumb_aspect()) + kLinkCaption : kBareLink;
    case model::ItemKind::Text: {
      const size_t chars = code_points(item.note ? *item.note : item.display_title);
      // At width 240 a line holds 33.3 characters, so 90 characters make 2.7, rounded up to 3
      // lines, and a height of 52 + 60 = 112. Below 72 px the line stays at 10 characters. An
      // empty note still gets one line (72), and a long one stops at seven (192).
      const float per_line = std::max(width / kNoteCharWidth, kNoteMinChars);
      const float lines =
          std::clamp(std::ceil(static_cast<float>(chars) / per_line), 1.f, kNoteMaxLines);
      return kNoteBase + kNoteLine * lines;
    }
    default:
      // The floor acts on wide pictures in narrow columns: width 200 at aspect 2.6 gives 77,
      // raised to 90.
      return thumb && *thumb ? std::max(picture(thumb_aspect()), kMinFileHeight) : kBareFile;
  }
}

Element Shell::tile(const model::ItemPtr& item, const views::TileCtx& ctx, float width,
                    float height, Cx& cx) {
  const theme::Theme& t = ctx.theme;
  const bool selected = ctx.selected.count(item->id) > 0;
  const auto* thumb = ctx.thumbnails ? ctx.thumbnails->find(item->id) : nullptr;
  auto card = div()
                  .w(width - kCardInset)
                  .h(height - kCardInset)
                  .rounded(kCardRadius)
                  .overflow_hidden()
                  .bg(t.color(palette::kRaisedSurface));
  // The title is the fallback for an item without a picture; both tests are needed, because the
  // lookup may find nothing or find an empty entry.
  if (thumb && *thumb) {
    card.child(kit::img((*thumb)->path.string()).size_full().rounded(kCardRadius));
  } else {
    card.p(kCardPad)
        .text_size(kTitleSize)
        .font_weight(kTitleWeight)
        .text_color(t.color(palette::kStrongText))
        .child(item->display_title);
  }
  // The border is there in both states and merely turns transparent when unselected, so selecting
  // a tile does not shift its card. Its 2 px a side fill the 4 px by which the card is smaller.
  auto box = div()
                 .id("tile-" + item->id)
                 .relative()
                 .w(width)
                 .h(height)
                 .rounded(kTileRadius)
                 .border(kSelectionBorder)
                 .border_color(selected ? t.color(palette::kAccent) : kit::hsla(0, 0, 0, 0))
                 .cursor_pointer()
                 .child(std::move(card));
  return with_press(std::move(box), item->id, cx);
}

Element Shell::list_row(const model::ItemPtr& item, const views::TileCtx& ctx, Cx& cx) {
  const theme::Theme& t = ctx.theme;
  const bool selected = ctx.selected.count(item->id) > 0;
  // The row keeps its fixed height in a crowded list. The title's zero minimum width lets it
  // shrink below its text's length, which truncation needs.
  auto row = div()
                 .id("row-" + item->id)
                 .h(views::kListRowHeight)
                 .flex_none()
                 .flex_row()
                 .items_center()
                 .p_x(kCardInset * 2)
                 .rounded(kRowRadius)
                 .cursor_pointer()
                 .when(selected, [&](Element& e) { e.bg(t.color(palette::kAccentWash)); })
                 .child(div()
                            .flex_1()
                            .min_w(0)
                            .truncate()
                            .text_size(kRowTitleSize)
                            .font_weight(kTitleWeight)
                            .text_color(t.color(palette::kStrongText))
                            .child(item->display_title));
  return with_press(std::move(row), item->id, cx);
}

Element Shell::render_canvas(float, float, kit::Window&, Cx&) {
  // Drops the spots of the previous layout, so that no position of a tile that is no longer drawn
  // stays behind on the empty board.
  spots.clear();
  spots_on_board = true;
  return div().id("canvas").size_full();
}

}  // namespace shell
