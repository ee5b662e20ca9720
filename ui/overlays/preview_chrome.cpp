// The preview's chrome and its card stage: the corner buttons and the bottom dock (previous and
// next, the counter and, while the user swipes, a scrubber of small thumbnails), and the card
// that stands in for a picture for notes and for items without a thumbnail.
#include "ui/overlays/preview_chrome.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "ui/core/count_text.h"
#include "ui/core/palette.h"
#include "ui/info/item_toolbar.h"
#include "ui/overlays/preview_controls.h"
#include "ui/views/preview_buttons.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/widgets.h"

namespace overlays {

namespace {

using kit::div;
using kit::Element;

// The chrome rises this far into place as it fades in; the corner buttons sit 14 from the corner
// and the dock 16 above the bottom.
constexpr float kRise = 8;
constexpr float kCornerInset = 14;
constexpr float kDockBottom = 16;
// The dock.
constexpr float kDockHeight = 44;
constexpr float kDockRadius = 14;
constexpr float kDockGrowHeight = 6;
// The width the dock reaches at full motion, whatever its width at rest.
constexpr float kDockWideWidth = 526;
constexpr float kDockDefaultWidth = 360;
constexpr float kNavPadding = 8;
// After the toolbar's last button, so the dock's two ends match.
constexpr float kDockEndPadding = kNavPadding;
constexpr float kNavGap = 4;
constexpr float kNavFadeMotion = 0.45f;
constexpr float kDimmed = 0.35f;
// The counter: its text and the width per character of its box.
constexpr float kCounterText = 12;
constexpr int kCounterWeight = 500;
constexpr float kCounterCharWidth = 7.5f;
constexpr float kCounterPadding = 12;
// The separator before the item's toolbar.
constexpr float kSeparatorHeight = 20;
constexpr float kSeparatorMargin = 4;
constexpr float kSeparatorAlpha = 0.14f;
// The scrubber: squares of 34 every 40, up to 7 on each side of the current page; it shows from
// motion 0.35 on.
constexpr float kScrubSquare = 34;
constexpr float kScrubStride = 40;
constexpr float kScrubRadius = 7;
constexpr float kScrubIcon = 14;
constexpr float kScrubRing = 2;
// Enough to fill the dock at 526 wide: an eighth square would be at least 7.5 × 40 = 300 from the
// centre, past the half width of 263 even after taking off half a square.
constexpr long long kScrubReach = 7;
constexpr float kScrubFrom = 0.35f;
// The rest of the motion range after `kScrubFrom`: 0.35 + 0.65 = 1, so the scrubber is fully shown
// exactly at motion 1.
constexpr float kScrubSpan = 0.65f;
// The card stage.
constexpr float kCardPadding = 28;
constexpr float kNoteMaxWidth = 640;
constexpr float kNotePadding = 36;
constexpr float kCardRadius = 16;
constexpr float kNoteGap = 16;
constexpr float kQuoteIcon = 22;
constexpr float kNoteText = 20;
constexpr float kNoteLine = 30;
constexpr float kDomainText = 13;
constexpr float kLinkCardWidth = 420;
constexpr float kLinkGap = 14;
constexpr float kSiteMark = 40;
constexpr float kLinkTitle = 20;
constexpr int kLinkTitleWeight = 600;

// Eases in and out between 0 and 1 with no slope at either end. The input must already lie in 0 to
// 1, so the callers clamp it first.
float smoothstep(float s) {
  return s * s * (3 - 2 * s);
}

// Counts decimal digits by repeated division: 128 goes to 12, then 1, and gives 3. Zero counts as
// one digit.
size_t digits(size_t n) {
  size_t d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

// Changes only the look and the cursor; the button keeps its click handler.
Element dim(Element button, bool dimmed) {
  if (dimmed) button.opacity(kDimmed).cursor_default();
  return button;
}

// Gives an empty string both when the item has no source URL and when no domain can be taken from
// it, so callers need no separate check.
std::string domain_text(const records::Item& item) {
  if (!item.sourceURL) return "";
  return ::domain_of(*item.sourceURL).value_or("");
}

// The scrubber's squares while the strip moves: the pages from `first` to `last` around the
// current one, faded in by `shown`.
struct ScrubSpan {
  long long first = 0;
  long long last = 0;
  long long current = 0;
  float shown = 0;
};

// The scrubber's span, or nothing while it is hidden (the strip at rest or moving slowly).
std::optional<ScrubSpan> scrub_span(const std::optional<media::StripInfo>& strip_info) {
  // This test comes before `items` is dereferenced. Both the drawing and the recording of pictures
  // rely on this function, so they hide and show the scrubber at the same moment.
  if (!strip_info || strip_info->motion <= 0) return std::nullopt;
  // Motion up to 0.35 gives 0 and hides the scrubber; motion 0.675 gives 0.325 / 0.65 = 0.5, which
  // eases to 0.5.
  const float g =
      smoothstep(std::clamp((strip_info->motion - kScrubFrom) / kScrubSpan, 0.0f, 1.0f));
  const std::vector<records::ItemPtr>& items = *strip_info->items;
  if (g <= 0 || items.empty()) return std::nullopt;
  // The nearest page counts as current. At position 3.4 among 10 pages that is page 3, and the
  // span runs from max(−4, 0) = 0 to min(10, 9) = 9. Signed numbers are needed because the lower
  // end can go below zero before it is cut.
  const auto r = static_cast<long long>(std::round(strip_info->position));
  const long long last = static_cast<long long>(items.size()) - 1;
  return ScrubSpan{std::max(r - kScrubReach, 0LL), std::min(r + kScrubReach, last), r, g};
}

// The thumbnail a scrubber square shows; nothing for an icon.
std::optional<std::string> scrub_picture(const records::Item& page,
                                         const model::LibraryModel& model) {
  const auto thumb = model.thumb(page.id);
  // Notes get an icon even when a thumbnail exists, so a note's path is never recorded as a drawn
  // picture either.
  if (!thumb || page.kind == records::ItemKind::Text) return std::nullopt;
  return thumb->path.string();
}

// The previous and next buttons around the counter.
Element dock_nav(size_t index, size_t count, float opacity, const theme::Theme& theme,
                 const Send& send) {
  // `index` counts from zero while the reader sees pages from one. The counter's box is sized from
  // `count` alone: with 12 pages it is (2 × 2 + 3) × 7.5 + 12 = 64.5 wide, so the buttons around
  // it stay put as the index goes from 9 to 10.
  const std::string counter_text = core::count_text(index + 1) + " / " + core::count_text(count);
  return div()
      .flex_row()
      .items_center()
      .p_x(kNavPadding)
      .gap(kNavGap)
      .opacity(opacity)
      .child(dim(widgets::icon_button("preview-prev", "alt-arrow-left", theme, preview_prev(send)),
                 index == 0))
      .child(div()
                 .id("preview-counter")
                 .flex_none()
                 .w((2 * digits(count) + 3) * kCounterCharWidth + kCounterPadding)
                 .flex()
                 .justify_center()
                 .text_size(kCounterText)
                 .font_weight(kCounterWeight)
                 .text_color(theme.color(palette::kGreyText))
                 .child(counter_text))
      .child(dim(widgets::icon_button("preview-next", "alt-arrow-right", theme, preview_next(send)),
                 index + 1 >= count));
}

// The scrubber's square of the page at `i` in a dock of size `dock`; ringed when current.
Element scrub_square(const records::Item& page, long long i, const ScrubSpan& span, float position,
                     kit::Size dock, const model::LibraryModel& model, const theme::Theme& theme) {
  // Squares are placed by their distance from the fractional position, so they glide with the
  // strip instead of jumping from page to page. In a dock 526 wide at position 4.5, page 5 has its
  // left edge at 263 + 20 − 17 = 266.
  Element square = div()
                       .id("preview-scrub-" + std::to_string(i))
                       .absolute()
                       .left(dock.width / 2 + (static_cast<float>(i) - position) * kScrubStride -
                             kScrubSquare / 2)
                       .top((dock.height - kScrubSquare) / 2)
                       .size(kScrubSquare)
                       .rounded(kScrubRadius)
                       .bg(theme.color(palette::kRaisedSurface))
                       .opacity(span.shown)
                       .flex()
                       .items_center()
                       .justify_center();
  if (const std::optional<std::string> path = scrub_picture(page, model)) {
    square.child(kit::img(*path).size_full().rounded(kScrubRadius));
  } else {
    square.child(icons::icon(page.kind == records::ItemKind::Text ? "quote" : "link", kScrubIcon)
                     .text_color(theme.color(palette::kGreyText)));
  }
  // The ring is a separate child laid over the whole square, added last so that it lies above the
  // picture.
  if (i == span.current) {
    square.child(div()
                     .id("preview-scrub-ring")
                     .absolute()
                     .inset(0)
                     .rounded(kScrubRadius)
                     .border(kScrubRing)
                     .border_color(theme.color(palette::kAccent)));
  }
  return square;
}

}  // namespace

// Uses the same span and picture choice as the drawing code, so the recorded set matches the
// squares that `preview_chrome` draws from the same strip info. It is a separate step because
// `preview_chrome` takes the preview state as const.
void record_scrub_pictures(media::PreviewState& preview, const model::LibraryModel& model,
                           const std::optional<media::StripInfo>& strip_info) {
  const std::optional<ScrubSpan> span = scrub_span(strip_info);
  if (!span) return;
  for (long long i = span->first; i <= span->last; ++i) {
    const records::Item& page = *(*strip_info->items)[static_cast<size_t>(i)];
    if (const std::optional<std::string> path = scrub_picture(page, model)) {
      // Keyed by path, so if two pages share a thumbnail file the later page's id stays.
      preview.pictures_now[*path] = page.id;
    }
  }
}

// Two fades are combined here: `opacity` brings all the chrome in or out, while the strip's motion
// trades the corner buttons and the counter for the scrubber. The corner buttons come back first
// in the pair, then the dock's wrapper.
std::pair<Element, Element> preview_chrome(const media::PreviewState& preview,
                                           const PreviewOverlayFrame& view,
                                           const records::ItemPtr& item, size_t index, size_t count,
                                           const std::optional<media::StripInfo>& strip_info,
                                           const theme::Theme& theme, float opacity) {
  // At opacity 0 this is 8, so the dock starts 8 lower, at 16 − 8 from the bottom, and the corner
  // buttons 4 higher, at 14 − 4 from the top; at opacity 1 both are in place.
  const float rise = (1 - opacity) * kRise;
  const float m = strip_info ? strip_info->motion : 0;
  Element buttons =
      div()
          .id("preview-corner")
          .absolute()
          .top(kCornerInset - rise / 2)
          .right(kCornerInset)
          .opacity(opacity * (strip_info ? 1 - m : 1))
          .child(views::preview_buttons(theme, click_sends(view.send, TogglePreviewInfo{}),
                                        click_sends(view.send, ClosePreview{})));

  // The counter and its buttons are gone by motion 0.45, while the scrubber starts to show at
  // 0.35, so the two cross over briefly. At motion 0.225 the eased value is 0.5 and they are half
  // faded.
  const float nav_opacity =
      strip_info ? 1 - smoothstep(std::clamp(m / kNavFadeMotion, 0.0f, 1.0f)) : 1;
  // `relative` makes the dock the frame for the absolutely placed squares and the size probe, and
  // the hidden overflow cuts off squares that pass its ends.
  Element dock = widgets::floating_surface(div(), theme)
                     .id("preview-dock")
                     .relative()
                     .flex_row()
                     .items_center()
                     .flex_none()
                     .rounded(kDockRadius)
                     .overflow_hidden()
                     .pr(kDockEndPadding)
                     .child(dock_nav(index, count, nav_opacity, theme, view.send))
                     .child(div()
                                .flex_none()
                                .w(1)
                                .h(kSeparatorHeight)
                                .m_x(kSeparatorMargin)
                                .bg(theme.color(palette::kInk).with_alpha(kSeparatorAlpha)))
                     .child(info::item_toolbar(view.toolbar, "preview", *item, false, theme));
  // The dock is probed only at rest, when its content sets its width. Probing it during a swipe
  // would record the widened dock, and the next frame would start growing from that.
  if (!strip_info || m <= 0) {
    dock.h(kDockHeight).child(kit::size_probe(preview.dock_size).absolute().inset(0));
  } else {
    // A width of zero means that no resting dock has been measured yet, so the default stands in
    // for it.
    const float recorded =
        preview.dock_size.get().width > 0 ? preview.dock_size.get().width : kDockDefaultWidth;
    // Moves in a straight line from the resting size to the wide one: with a recorded width of 400
    // and motion 0.5, the dock is 400 + 126 × 0.5 = 463 wide and 44 + 3 = 47 high.
    const kit::Size size{recorded + (kDockWideWidth - recorded) * m,
                         kDockHeight + kDockGrowHeight * m};
    dock.w(size.width).h(size.height);
    // Between motion 0 and 0.35 the dock already grows but there is no span yet, so no squares are
    // added.
    if (const std::optional<ScrubSpan> span = scrub_span(strip_info)) {
      for (long long i = span->first; i <= span->last; ++i) {
        dock.child(scrub_square(*(*strip_info->items)[static_cast<size_t>(i)], i, *span,
                                strip_info->position, size, view.model, theme));
      }
    }
  }
  // The wrapper spans the full width of its parent, so the dock stays centred while its width
  // changes.
  Element wrapper = div()
                        .absolute()
                        .bottom(kDockBottom - rise)
                        .left(0)
                        .right(0)
                        .flex_row()
                        .justify_center()
                        .opacity(opacity)
                        .child(std::move(dock));
  return {std::move(buttons), std::move(wrapper)};
}

// The card is laid out at its scaled size: paddings, text and widths are each multiplied by
// `scale`, while the border stays 1. `width` is the unscaled stage width, so callers must not
// scale it beforehand.
Element preview_card_stage(const records::Library& library, const records::Item& item,
                           const theme::Theme& theme, float width, float scale) {
  const float d = scale;
  const std::string domain = domain_text(item);
  Element card = div()
                     .rounded(kCardRadius * d)
                     .bg(theme.color(palette::kRaisedSurface))
                     .border(1)
                     .border_color(theme.color(palette::kFaintInk))
                     .shadow(widgets::float_shadow(theme.color(palette::kShadow)))
                     .flex_col();
  // A note's card fills the stage up to 640 times the scale and grows with its text; the link card
  // below has a fixed width of 420 times the scale.
  if (item.kind == records::ItemKind::Text) {
    card.w_full()
        .max_w(kNoteMaxWidth * d)
        .p(kNotePadding * d)
        .gap(kNoteGap * d)
        .child(icons::icon("quote", kQuoteIcon * d).text_color(theme.color(palette::kDimText)))
        .child(div()
                   .text_size(kNoteText * d)
                   .line_height(kNoteLine * d)
                   .text_color(theme.color(palette::kStrongText))
                   .child(item.note ? *item.note : item.display_title));
    // The domain line is added only for a note with a source URL, so that other notes do not end
    // in an empty line and its gap.
    if (item.sourceURL) {
      card.child(div()
                     .text_size(kDomainText * d)
                     .text_color(theme.color(palette::kGreyText))
                     .child(domain));
    }
  } else {
    // Every kind other than a note lands here, including pictures that have no thumbnail. The
    // domain serves both to find the site's icon and as the last line of text.
    card.w(kLinkCardWidth * d)
        .p(kCardPadding * d)
        .gap(kLinkGap * d)
        .child(widgets::site_mark(library.favicon(domain), domain, theme, kSiteMark * d))
        .child(div()
                   .text_size(kLinkTitle * d)
                   .font_weight(kLinkTitleWeight)
                   .text_color(theme.color(palette::kStrongText))
                   .child(item.display_title))
        .child(div()
                   .text_size(kDomainText * d)
                   .text_color(theme.color(palette::kGreyText))
                   .child(domain));
  }
  return div()
      .id("preview-stage")
      .flex_none()
      .w(width * d)
      .p_x(kCardPadding * d)
      .flex_col()
      .items_center()
      .child(std::move(card));
}

}  // namespace overlays
