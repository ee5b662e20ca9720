// The card of a tile by item kind.
#include "ui/views/tile_card.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "library/video.h"
#include "ui/core/palette.h"
#include "ui/views/tile.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/widgets.h"

namespace views {

namespace {

using kit::div;
using kit::Element;

// Placeholders without a thumbnail.
constexpr float kPhotoIcon = 20;
constexpr float kDocumentIcon = 24;
constexpr float kDocumentGap = 8;
constexpr float kDocumentTitleSize = 12;
// The total for both sides, not for each: a card 196 wide caps its title at 172, which leaves 12
// on either side once centred.
constexpr float kDocumentTitleInset = 24;
// Links: with a picture, the caption band under it; without, the bare card.
constexpr float kCaptionPadX = 12;
constexpr float kCaptionGap = 4;
constexpr float kCaptionRowGap = 6;
constexpr float kCaptionMark = 14;
constexpr float kCaptionDomainSize = 11.5f;
constexpr float kCaptionTitleSize = 13;
constexpr float kBareLinkPadY = 12;
constexpr float kBareLinkPadX = 14;
constexpr float kBareLinkGap = 8;
constexpr float kBareLinkMark = 20;
constexpr float kBareLinkDomainSize = 12;
constexpr float kBareLinkTitleSize = 15;
constexpr int kTitleWeight = 600;
// Notes.
constexpr float kNotePad = 14;
constexpr float kNoteGap = 8;
constexpr float kQuoteIcon = 16;
// Used both to draw the text in note_card and to measure it through note_text_style. If the two
// sizes differed, the counted lines would no longer match the wrapped ones.
constexpr float kNoteTextSize = 14;
// The note card's height beside its lines, border included.
constexpr float kNoteChrome = 2 * kNotePad + kQuoteIcon + kNoteGap;

// The lines of note text a card `height` high shows, at least one and at most kNoteMaxLines: the
// lines its tile was sized for (note_tile_height). The last one reaches into the bottom padding by
// the border's width, which its glyphs (smaller than their line) stay clear of.
int note_lines(float height) {
  // `height` is the card's, so the tile's two borders are added back before the chrome of 52 comes
  // off. A tile for three lines is 112 high and its card 108; 108 + 4 - 52 leaves 60, which is
  // three lines of 20.
  const float room = height + 2 * kTileBorder - kNoteChrome;
  // Rounding down drops a line that would fit only in part. The clamp covers both ends: a card 40
  // high has a room of -8 and still shows one line, and one 300 high has room for twelve but shows
  // seven.
  return std::clamp(static_cast<int>(std::floor(room / kNoteLineHeight)), 1, kNoteMaxLines);
}
// The file name band over a file's picture.
constexpr float kBandPadY = 7;
constexpr float kBandPadX = 10;
constexpr float kBandAlpha = 0.55f;
constexpr float kBandTextSize = 11.5f;

// Without a library snapshot there is no favicon to look up, so the widget gets an empty optional
// and has only the domain to work from.
Element site_mark(const records::Item& item, const TileCtx& ctx, float size) {
  const std::string domain = source_domain(item);
  return widgets::site_mark(ctx.library ? ctx.library->favicon(domain) : std::nullopt, domain,
                            ctx.theme, size);
}

// A raised box holding one centred icon.
Element placeholder(const theme::Theme& t, std::string_view icon_name, float icon_size,
                    palette::Role colour) {
  return div()
      .flex()
      .items_center()
      .justify_center()
      .size_full()
      .rounded(kCardRadius)
      .bg(t.color(palette::kRaisedSurface))
      .child(icons::icon(icon_name, icon_size).text_color(t.color(colour)));
}

Element picture_card(const records::Item& item, const thumbs::Thumb* thumb, const TileCtx& ctx) {
  if (!thumb) return placeholder(ctx.theme, "photo", kPhotoIcon, palette::kDimText);
  Element box = div().relative().size_full().rounded(kCardRadius).overflow_hidden();
  // Until its picture is decoded, the tile shows as the card a picture without one does.
  box.child(kit::img(thumb->path.string())
                .size_full()
                .rounded(kCardRadius)
                .fill_until_loaded(ctx.theme.color(palette::kRaisedSurface)));
  // Reached only with a thumbnail: a video still waiting for one has already returned as the plain
  // photo placeholder, without a badge.
  if (item.kind == records::ItemKind::Video) box.child(video_badge());
  return box;
}

// The two layouts follow the two link shapes in tile_shape: without a thumbnail the tile has a
// fixed height and the card is text alone, with one the tile is the picture's height plus
// kLinkCaptionBand.
Element link_card(const records::Item& item, const thumbs::Thumb* thumb, const TileCtx& ctx,
                  float width, float height) {
  const theme::Theme& t = ctx.theme;
  const std::string domain = source_domain(item);
  Element card = div()
                     .flex_col()
                     .size_full()
                     .rounded(kCardRadius)
                     .overflow_hidden()
                     .bg(t.color(palette::kRaisedSurface));
  if (!thumb) {
    // The padding is set in this branch only, because in the other one the picture has to reach
    // the card's edges. In the row, `min_w(0)` lets the domain shrink below its text width, so
    // that a long one is truncated instead of pushing past the card.
    return card.pt(kBareLinkPadY)
        .pb(kBareLinkPadY)
        .p_x(kBareLinkPadX)
        .gap(kBareLinkGap)
        .child(div()
                   .flex_row()
                   .items_center()
                   .gap(kBareLinkGap)
                   .child(site_mark(item, ctx, kBareLinkMark))
                   .child(div()
                              .min_w(0)
                              .truncate()
                              .text_size(kBareLinkDomainSize)
                              .text_color(t.color(palette::kGreyText))
                              .child(domain)))
        .child(div()
                   .truncate()
                   .text_size(kBareLinkTitleSize)
                   .font_weight(kTitleWeight)
                   .text_color(t.color(palette::kStrongText))
                   .child(item.display_title));
  }
  // The caption's share comes off first. At a tile width of 200 and an aspect of 2, the tile is
  // 100 + 62 = 162 high and its card 158, so the picture gets 96. A card lower than the band gets
  // a picture of zero height, not a negative one.
  const float picture_h = std::max(height - kLinkCaptionBand, 0.0f);
  Element picture = div().relative().flex_none().w(width).h(picture_h);
  // Only the top corners are rounded, since the picture's lower edge meets the caption band.
  picture.child(kit::img(thumb->path.string()).size_full().rounded_t(kCardRadius));
  // The item's kind is Link here, so whether it leads to a video has to be told from its address.
  if (item.sourceURL && video::classify(*item.sourceURL) != video::VideoKind::NotVideo) {
    picture.child(video_badge());
  }
  // The caption takes whatever height the picture leaves, normally kLinkCaptionBand, and centres
  // its two rows in it. `min_h(0)` lets it become lower than its text when the card is very small.
  return card.child(std::move(picture))
      .child(div()
                 .flex_1()
                 .min_h(0)
                 .p_x(kCaptionPadX)
                 .flex_col()
                 .justify_center()
                 .gap(kCaptionGap)
                 .child(div()
                            .flex_row()
                            .items_center()
                            .gap(kCaptionRowGap)
                            .child(site_mark(item, ctx, kCaptionMark))
                            .child(div()
                                       .min_w(0)
                                       .truncate()
                                       .text_size(kCaptionDomainSize)
                                       .text_color(t.color(palette::kGreyText))
                                       .child(domain)))
                 .child(div()
                            .truncate()
                            .text_size(kCaptionTitleSize)
                            .font_weight(kTitleWeight)
                            .text_color(t.color(palette::kStrongText))
                            .child(item.display_title)));
}

Element note_card(const records::Item& item, const TileCtx& ctx, float height) {
  const theme::Theme& t = ctx.theme;
  // An empty note counts as no note, so the card falls back to the title, or to a fixed text when
  // there is no title either. Both fallbacks are drawn in the dim colour, so they don't read as
  // the user's own note.
  const bool has_note = item.note && !item.note->empty();
  std::string text;
  if (has_note) {
    text = *item.note;
  } else if (item.title) {
    text = item.display_title;
  } else {
    text = "Empty note";
  }
  // The padding, the icon and the gap are the parts summed in kNoteChrome. Anything added to this
  // column must be added there too, or note_lines and note_tile_height will reckon with the wrong
  // room.
  return div()
      .flex_col()
      .size_full()
      .rounded(kCardRadius)
      .overflow_hidden()
      .bg(t.color(palette::kRaisedSurface))
      .p(kNotePad)
      .gap(kNoteGap)
      .child(icons::icon("quote", kQuoteIcon).text_color(t.color(palette::kDimText)))
      // Only whole lines show, the last one ending in "…" when the text goes on.
      .child(div()
                 .text_size(kNoteTextSize)
                 .line_height(kNoteLineHeight)
                 .line_clamp(note_lines(height))
                 .text_ellipsis()
                 .text_color(t.color(has_note ? palette::kStrongText : palette::kDimText))
                 .child(std::move(text)));
}

Element file_card(const records::Item& item, const thumbs::Thumb* thumb, const TileCtx& ctx,
                  float width) {
  const theme::Theme& t = ctx.theme;
  if (!thumb) {
    // Children of a centred column take their own width, so the title needs an explicit maximum
    // before `truncate` has an edge to cut at.
    return div()
        .flex_col()
        .items_center()
        .justify_center()
        .gap(kDocumentGap)
        .size_full()
        .rounded(kCardRadius)
        .bg(t.color(palette::kRaisedSurface))
        .child(icons::icon("document", kDocumentIcon).text_color(t.color(palette::kGreyText)))
        .child(div()
                   .max_w(std::max(width - kDocumentTitleInset, 0.0f))
                   .truncate()
                   .text_size(kDocumentTitleSize)
                   .text_color(t.color(palette::kGreyText))
                   .child(item.display_title));
  }
  // The name band lies over the picture and takes no height of its own, which is why tile_shape
  // adds nothing for it, unlike a link's caption. Its `left(0)` and `right(0)` stretch it across
  // the card, and the display title steps in when the item has no file name.
  return div()
      .relative()
      .size_full()
      .rounded(kCardRadius)
      .overflow_hidden()
      .child(kit::img(thumb->path.string())
                 .size_full()
                 .rounded(kCardRadius)
                 .fill_until_loaded(t.color(palette::kRaisedSurface)))
      .child(div()
                 .absolute()
                 .left(0)
                 .right(0)
                 .bottom(0)
                 .p_y(kBandPadY)
                 .p_x(kBandPadX)
                 .rounded_b(kCardRadius)
                 .bg(kit::black().with_alpha(kBandAlpha))
                 .text_size(kBandTextSize)
                 .text_color(kit::white())
                 .truncate()
                 .child(item.file_name().value_or(item.display_title)));
}

}  // namespace

kit::TextStyle note_text_style() {
  kit::TextStyle style;
  style.font_size = kNoteTextSize;
  style.line_height = kit::LineHeight{false, kNoteLineHeight};
  return style;
}

// A tile 200 wide loses 4 to its borders and 28 to the padding, so its text wraps at 168. The
// result is positive only for tiles wider than 32.
float note_text_width(float tile_width) {
  return tile_width - 2 * kTileBorder - 2 * kNotePad;
}

// The counterpart of note_lines: one line gives 72 and seven give 192. The count is taken as it
// comes, so the caller clamps it first, as note_height does.
float note_tile_height(int lines) {
  return kNoteChrome + kNoteLineHeight * static_cast<float>(lines);
}

std::string source_domain(const records::Item& item) {
  if (!item.sourceURL) return {};
  return domain_of(*item.sourceURL).value_or("");
}

Element tile_card(const records::Item& item, const TileCtx& ctx, float width, float height) {
  // A raw pointer into the thumbnails that `ctx` holds, or null. The cards copy the path out of it
  // and don't keep the pointer, and all but the note card, which never gets it, choose their
  // layout by whether it is null.
  const thumbs::Thumb* thumb = ctx.thumb(item.id);
  Element card;
  // With no default case, compilers that check enum switches can warn when a kind is added. A kind
  // not handled here would leave `card` as an empty element.
  switch (item.kind) {
    case records::ItemKind::Image:
    case records::ItemKind::Video:
      card = picture_card(item, thumb, ctx);
      break;
    case records::ItemKind::Link:
      card = link_card(item, thumb, ctx, width, height);
      break;
    case records::ItemKind::Text:
      card = note_card(item, ctx, height);
      break;
    case records::ItemKind::File:
    case records::ItemKind::Other:
      card = file_card(item, thumb, ctx, width);
      break;
  }
  // The cards size themselves with `size_full`, so this box gives them their actual measure;
  // `flex_none` keeps a flex parent from squeezing it.
  return div().flex_none().w(width).h(height).child(std::move(card));
}

}  // namespace views
