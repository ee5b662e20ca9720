// A tile of the cards view, the timeline and the canvas board: the card inside a selection
// border, with the hover wash, the favourite heart, the check badge and the palette dots.
#include <cstdio>
#include <string>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/views/tile.h"
#include "ui/views/tile_card.h"
#include "ui/widgets/icons.h"

namespace views {

namespace {

using kit::div;
using kit::Element;

constexpr float kSelectedGlowAlpha = 0.35f;
constexpr float kSelectedGlowBlur = 10;
constexpr float kSelectedGlowSpread = 1;
constexpr float kHoverWashAlpha = 0.05f;
// The corner overlays sit this far in from the card's edges.
constexpr float kOverlayInset = 8;
constexpr float kHeartIcon = 14;
constexpr float kCheckBadge = 20;
constexpr float kCheckIcon = 11;
constexpr float kDot = 14;
constexpr float kDotGap = 4;
constexpr float kDotBorderAlpha = 0.6f;
// The video badge.
constexpr float kBadgePadY = 2;
constexpr float kBadgePadX = 6;
constexpr float kBadgeGap = 3;
constexpr float kBadgeRadius = 5;
constexpr float kBadgeAlpha = 0.5f;
constexpr float kBadgeTextSize = 10.5f;
constexpr int kBadgeWeight = 700;
constexpr float kBadgeIcon = 8;

// "#RRGGBB".
std::string hex_text(const thumbs::Rgb& c) {
  // The eight chars hold the hash sign, six digits and the closing null, provided each channel is
  // at most 255. Red 255, green 0, blue 16 gives "#FF0010"; the zero padding keeps the length
  // fixed.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

// Dividing by a float keeps the fraction: a channel of 51 becomes 0.2, where integer division
// would turn it into 0.
kit::Hsla dot_colour(const thumbs::Rgb& c) {
  constexpr float kFull = 255;
  return kit::from_rgb(c.r / kFull, c.g / kFull, c.b / kFull);
}

}  // namespace

// Positioned absolutely, so the parent decides which corner it lands in. picture_card and
// link_card both add it to a `relative` box; for a link that is the picture's box, which keeps the
// badge clear of the caption band.
Element video_badge() {
  return div()
      .absolute()
      .right(kOverlayInset)
      .bottom(kOverlayInset)
      .p_y(kBadgePadY)
      .p_x(kBadgePadX)
      .flex_row()
      .items_center()
      .gap(kBadgeGap)
      .rounded(kBadgeRadius)
      .bg(kit::black().with_alpha(kBadgeAlpha))
      .text_size(kBadgeTextSize)
      .font_weight(kBadgeWeight)
      .text_color(kit::white())
      .child(icons::icon("play", kBadgeIcon).text_color(kit::white()))
      .child("VIDEO");
}

Element tile(const records::ItemPtr& item, const views::TileCtx& ctx, float width,
             float height) {
  const theme::Theme& t = ctx.theme;
  const kit::Hsla accent = t.color(palette::kAccent);
  const bool selected = ctx.is_selected(item->id);
  const bool hovered = ctx.hovered == item->id;
  const bool morphing = ctx.morphing == item->id;
  // A tile 200 wide leaves 196 for the card. The floor at zero keeps a tile narrower than its two
  // borders from passing on a negative size.
  const float inner_w = std::max(width - 2 * views::kTileBorder, 0.0f);
  const float inner_h = std::max(height - 2 * views::kTileBorder, 0.0f);

  // The border keeps its width in both states and only changes colour, so selecting a tile neither
  // resizes it nor shifts its card.
  Element e = div()
                  .id("tile-" + item->id)
                  .relative()
                  .flex_none()
                  .w(width)
                  .h(height)
                  .rounded(views::kTileRadius)
                  .border(views::kTileBorder)
                  .border_color(selected ? accent : kit::transparent_black())
                  .cursor_pointer();
  if (selected) {
    e.shadow(
        {{accent.opacity(kSelectedGlowAlpha), {0, 0}, kSelectedGlowBlur, kSelectedGlowSpread}});
  }
  // Only the opacity changes: the tile keeps its size and place in the layout while the preview's
  // morph stands in for it.
  if (morphing) e.opacity(0);
  e.child(views::tile_card(*item, ctx, inner_w, inner_h));

  // A selected tile gets no wash, since its border and glow already set it apart.
  if (hovered && !selected) {
    e.child(div()
                .absolute()
                .inset(0)
                .rounded(views::kCardRadius)
                .bg(t.color(palette::kInk).with_alpha(kHoverWashAlpha)));
  }
  if (item->favourite) {
    e.child(div()
                .absolute()
                .top(kOverlayInset)
                .right(kOverlayInset)
                .child(icons::icon("heart-bold", kHeartIcon).text_color(kit::white())));
  }
  // The badge marks membership of a multiple selection, so a tile selected alone shows just the
  // border and glow.
  if (selected && ctx.selected_count() > 1) {
    e.child(div()
                .absolute()
                .top(kOverlayInset)
                .left(kOverlayInset)
                .size(kCheckBadge)
                .rounded_full()
                .bg(accent)
                .flex()
                .items_center()
                .justify_center()
                .child(icons::icon("check", kCheckIcon).text_color(kit::white())));
  }
  // Null when the item has no thumbnail record yet, so the pointer is tested before its palette is
  // read.
  const thumbs::Thumb* thumb = ctx.thumb(item->id);
  if (hovered && !ctx.on_board && thumb && !thumb->palette.empty()) {
    Element dots =
        div().absolute().bottom(kOverlayInset).left(kOverlayInset).flex_row().gap(kDotGap);
    for (size_t i = 0; i < thumb->palette.size(); ++i) {
      const std::string hex = hex_text(thumb->palette[i]);
      // The index in the id keeps two dots of the same colour apart. The click listener captures
      // the hex text by value because it runs long after this loop and must not reach back into
      // the thumbnail.
      dots.child(
          div()
              .id("dot-" + item->id + "-" + std::to_string(i))
              .size(kDot)
              .rounded_full()
              .bg(dot_colour(thumb->palette[i]))
              .border(1)
              .border_color(kit::white().with_alpha(kDotBorderAlpha))
              .cursor_pointer()
              .on_mouse_down(kit::MouseButton::Left,
                             [](const kit::MouseDownEvent&, kit::Window& window, kit::App&) {
                               // Keeps the left press from reaching the tile's own listener, which
                               // would send PressTile and change the selection when the user only
                               // wants a colour.
                               window.stop_propagation();
                             })
              .on_click([send = ctx.send, hex](const kit::ClickEvent&, kit::Window& window,
                                               kit::App& app) {
                (*send)(CopyColour{hex}, window, app);
              }));
    }
    e.child(std::move(dots));
  }
  // Passing true asks for HoverTile commands, which the wash and the dots depend on through
  // `ctx.hovered`.
  return tile_events(std::move(e), item, ctx, true);
}

}  // namespace views
