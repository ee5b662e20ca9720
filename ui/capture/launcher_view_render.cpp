// Drawing the launcher: the card with its query row, status line, tile strip, sections of rows,
// empty block and key hints; in the panel, the margin around it. Colours are the theme's by
// role, sizes logical px.
#include <ctime>
#include <string>

#include "kit/window.h"
#include "library/util/unicode.h"
#include "ui/capture/launcher_view.h"
#include "ui/core/app_name.h"
#include "ui/core/count_text.h"
#include "ui/core/keymap.h"
#include "ui/core/month_names.h"
#include "ui/core/palette.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/keycap.h"
#include "ui/widgets/themed_inputs.h"
#include "ui/widgets/widgets.h"

namespace launcher {

namespace {

using kit::div;
using kit::Element;

// Builds the card from top to bottom out of fixed-height parts, using the same results() that the
// keys and the selection use. A running index passes over the tiles and then the rows of each
// section; it decides which one is highlighted and is what a click hands to activate(). The order
// of the sections therefore has to match the order in which selected() takes the index apart. The
// heights have to agree with height(), which adds them up without drawing. Key presses are caught
// on the card and sent to handle_key before the query field sees them.
constexpr float kCardRadius = 20;
constexpr float kDividerInset = 6;
constexpr float kQueryPaddingX = 14;
constexpr float kQueryGap = 11;
constexpr float kQueryIconSize = 17;
constexpr float kQueryTextSize = 17;
constexpr float kStatusTextSize = 11;
// With the 30 px section header this makes the 112 px of kStripHeight.
constexpr float kStripRowHeight = 82;
constexpr float kStripPaddingX = 12;
constexpr float kStripGap = 4;
// The picture's side; 2 px of padding and 2 px of border on each side make the tile 74 px, which
// fits the 82 px strip.
constexpr float kTileSide = 66;
constexpr float kTileRadius = 15;
constexpr float kTileInnerRadius = 12;
constexpr float kTileBorder = 2;
constexpr float kTileTextSize = 9.5f;
constexpr float kTileLineHeight = 12;
constexpr float kTileTextPadding = 7;
// With kRowMarginY above and below, 38 + 2 * 2 = 42, the kRowPitch that height() counts for each
// row. Change them together.
constexpr float kRowHeight = 38;
constexpr float kRowMarginY = 2;
constexpr float kRowMarginX = 8;
constexpr float kRowRadius = 10;
constexpr float kRowPaddingX = 8;
constexpr float kRowGap = 11;
constexpr float kLeadSide = 26;
constexpr float kLeadRadius = 7;
constexpr float kLeadIconSize = 13;
constexpr float kSiteMarkSize = 18;
constexpr float kTitleSize = 14;
constexpr float kSubtitleSize = 12;
// The title and subtitle lines fit the 38 px row.
constexpr float kTitleLineHeight = 18;
// Together the two lines take 18 + 15 = 33 px.
constexpr float kSubtitleLineHeight = 15;
constexpr float kEmptyTextSize = 13;
constexpr float kHeaderTitleSize = 10.5f;
constexpr float kHeaderCountSize = 11;
constexpr float kHeaderPaddingTop = 8;
constexpr float kHeaderPaddingX = 16;
constexpr float kHeaderGap = 7;
constexpr float kFooterPaddingX = 12;
constexpr float kFooterGap = 16;
constexpr float kHintGap = 6;
constexpr float kHintTextSize = 12;
constexpr float kLeadAlpha = 0.06f;
constexpr float kHoverAlpha = 0.05f;

Element divider(const theme::Theme& t) {
  // Exactly 1 px high with no vertical margin: kBareCardHeight counts two of these in 2 * 8 + 56 +
  // 2 * 1 + 40 = 114.
  return div().flex_none().h(1).m_x(kDividerInset).bg(t.color(palette::kFaintInk));
}

// The top padding lies within the fixed 30 px, so the header adds just kSectionHeaderHeight to the
// card.
Element section_header(const std::string& title, size_t count, const theme::Theme& t) {
  std::string upper = util::unicode::to_upper(title);
  auto header = div()
                    .flex_none()
                    .flex_row()
                    .items_center()
                    .h(kSectionHeaderHeight)
                    .pt(kHeaderPaddingTop)
                    .p_x(kHeaderPaddingX)
                    .gap(kHeaderGap)
                    .child(div()
                               .text_size(kHeaderTitleSize)
                               .font_weight(700)
                               .text_color(t.color(palette::kGreyText))
                               .child(std::move(upper)));
  // Zero means no number is shown; the tile strip passes it for that purpose.
  if (count > 0) {
    header.child(div()
                     .text_size(kHeaderCountSize)
                     .text_color(t.color(palette::kDimText))
                     .child(core::count_text(count)));
  }
  return header;
}

// `keys` written as in a key binding ("ctrl-enter").
Element key_hint(const char* keys, const std::string& label, const theme::Theme& t) {
  return div()
      .flex_none()
      .flex_row()
      .items_center()
      .gap(kHintGap)
      .child(widgets::keycap(core::cap_text(keys), t))
      .child(div().text_size(kHintTextSize).text_color(t.color(palette::kGreyText)).child(label));
}

// The month (in English, whatever the locale) and the day of a time, in local time: "Nov 14".
std::string short_day(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  // A time that can't be converted gives an empty text, so the row shows no day rather than a
  // wrong one.
  if (!localtime_r(&seconds, &local)) return {};
  // tm_mon counts from 0, so November is passed as 10, while tm_mday counts from 1 and is printed
  // as it stands.
  return std::string(core::month_abbreviation(local.tm_mon)) + " " + std::to_string(local.tm_mday);
}

// The mouse's counterpart of Ctrl+Enter: the result is passed to activate() as `command`.
bool clicked_with_control(const kit::ClickEvent& e) {
  return e.modifiers().control;
}

// The query row: the magnifier and the input.
Element query_row(const kit::Entity<kit::TextInput>& input, const theme::Theme& t) {
  // The input takes the width the icon leaves, and the zero minimum width lets it shrink below the
  // width of a long query instead of pushing the row wider.
  return div()
      .flex_none()
      .flex_row()
      .items_center()
      .h(kQueryRowHeight)
      .p_x(kQueryPaddingX)
      .gap(kQueryGap)
      .child(icons::icon("magnifer", kQueryIconSize).text_color(t.color(palette::kGreyText)))
      .child(div()
                 .flex_1()
                 .min_w(0)
                 .text_size(kQueryTextSize)
                 .text_color(t.color(palette::kStrongText))
                 .child(kit::view(input)));
}

// The line under the query saying what the meaning search is doing.
Element status_line(const std::string& status, const theme::Theme& t) {
  // Shares the query row's side padding so that both start at the same left edge. Its height is
  // what height() adds when there is a status.
  return div()
      .id("launch-status")
      .flex_none()
      .flex_row()
      .items_center()
      .h(kStatusHeight)
      .p_x(kQueryPaddingX)
      .text_size(kStatusTextSize)
      .text_color(t.color(palette::kGreyText))
      .child(status);
}

// What stands for the results when there are none.
Element empty_block(bool has_query, const theme::Theme& t) {
  // Tells a search that found nothing from a launcher that has nothing to show yet. The height is
  // fixed because height() counts it in place of the rows.
  return div()
      .id("launch-empty")
      .flex_none()
      .flex_row()
      .items_center()
      .justify_center()
      .h(kEmptyBlockHeight)
      .text_size(kEmptyTextSize)
      .text_color(t.color(palette::kDimText))
      .child(has_query ? "No matches" : "Nothing here yet");
}

}  // namespace

Element LauncherView::item_tiles(const LauncherResults& results, LauncherContext& cx) const {
  const kit::App& app = cx.app();
  const theme::Theme& t = widgets::current_theme(app);
  const model::LibraryModel& model = library_.read(app);
  auto strip = div()
                   .flex_none()
                   .flex_row()
                   .items_center()
                   .h(kStripRowHeight)
                   .p_x(kStripPaddingX)
                   .gap(kStripGap);
  // Tiles come first in the flat index, so a tile's place in the strip is also its index for the
  // selection and for activate().
  for (size_t i = 0; i < results.items.size(); ++i) {
    const records::Item& item = *results.items[i];
    auto square = div().size(kTileSide).rounded(kTileInnerRadius).overflow_hidden();
    // With no thumbnail the tile shows text: the item's note if it has one, else its title. The
    // square clips what doesn't fit.
    if (auto thumb = model.thumb(item.id)) {
      square.child(kit::img(thumb->path.string()).size_full().rounded(kTileInnerRadius));
    } else {
      square.bg(t.color(palette::kRaisedSurface))
          .p(kTileTextPadding)
          .text_size(kTileTextSize)
          .line_height(kTileLineHeight)
          .text_color(t.color(palette::kGreyText))
          .child(item.note ? *item.note : item.display_title);
    }
    // The border is always there and only turns transparent when the tile isn't selected, so
    // moving the selection doesn't shift the strip. The click handler keeps the index, not the
    // item, and activate() looks the row up when the click comes.
    strip.child(
        div()
            .id("launch-tile-" + item.id)
            .flex_none()
            .p(2)
            .border(kTileBorder)
            .border_color(i == selected_ ? t.color(palette::kAccent) : kit::transparent_black())
            .rounded(kTileRadius)
            .cursor_pointer()
            .on_click(cx.listener(
                [i](LauncherView& self, const kit::ClickEvent& e, kit::Window& w,
                    LauncherContext& cx) { self.activate(i, clicked_with_control(e), w, cx); }))
            .child(std::move(square)));
  }
  return strip;
}

// `index` is the row's place among all results, tiles included, while `digit` is its place among
// the list rows and is absent when no key reaches it. With 3 tiles the first list row has index 3
// and digit 1.
Element LauncherView::result_row(const LauncherRow& row, size_t index,
                                 std::optional<size_t> digit, LauncherContext& cx) const {
  const kit::App& app = cx.app();
  const theme::Theme& t = widgets::current_theme(app);
  // Filled in by kind below. A tile's item has no branch and would come out blank; render() passes
  // only bookmarks, collections and downloads.
  std::string id, title, subtitle;
  Element lead = div()
                     .flex_none()
                     .flex_row()
                     .items_center()
                     .justify_center()
                     .size(kLeadSide)
                     .rounded(kLeadRadius)
                     .bg(t.color(palette::kInk).with_alpha(kLeadAlpha));
  if (const auto* link = std::get_if<LauncherRow::Link>(&row.value)) {
    const records::Item& item = *link->item;
    // A missing address, or one that yields no domain, leaves the subtitle empty.
    const std::string domain = item.sourceURL ? ::domain_of(*item.sourceURL).value_or("") : "";
    // Each kind has its own prefix, so a bookmark and a collection with the same id still get
    // different element ids.
    id = "launch-bm-" + item.id;
    title = item.display_title;
    subtitle = domain;
    lead.child(widgets::site_mark(library_.read(app).library()->favicon(domain), domain, t,
                                  kSiteMarkSize));
  } else if (const auto* collection = std::get_if<LauncherCollection>(&row.value)) {
    id = "launch-col-" + collection->id;
    title = collection->name;
    subtitle = core::count_items(collection->count);
    lead.child(icons::icon("folder", kLeadIconSize).text_color(t.color(palette::kGreyText)));
  } else if (const auto* download = std::get_if<downloads::Download>(&row.value)) {
    id = "launch-dl-" + download->name;
    title = download->name;
    subtitle = short_day(download->modified);
    lead.child(icons::icon(download->is_dir ? "folder" : "download", kLeadIconSize)
                   .text_color(t.color(palette::kGreyText)));
  }
  const bool selected = index == selected_;
  // The text column may shrink to nothing, so long titles are cut short instead of pushing the key
  // cap out of the row. Like a tile, the row keeps its border in both states, so selecting it
  // doesn't move its content.
  auto element = div()
                     .id(id)
                     .flex_none()
                     .flex_row()
                     .items_center()
                     .h(kRowHeight)
                     .m_y(kRowMarginY)
                     .m_x(kRowMarginX)
                     .rounded(kRowRadius)
                     .border(1)
                     .p_x(kRowPaddingX)
                     .gap(kRowGap)
                     .cursor_pointer()
                     .on_click(cx.listener([index](LauncherView& self, const kit::ClickEvent& e,
                                                   kit::Window& w, LauncherContext& cx) {
                       self.activate(index, clicked_with_control(e), w, cx);
                     }))
                     .child(std::move(lead))
                     .child(div()
                                .flex_1()
                                .min_w(0)
                                .overflow_hidden()
                                .flex_col()
                                .child(div()
                                           .truncate()
                                           .text_size(kTitleSize)
                                           .line_height(kTitleLineHeight)
                                           .font_weight(500)
                                           .text_color(t.color(palette::kStrongText))
                                           .child(std::move(title)))
                                .child(div()
                                           .truncate()
                                           .text_size(kSubtitleSize)
                                           .line_height(kSubtitleLineHeight)
                                           .text_color(t.color(palette::kDimText))
                                           .child(std::move(subtitle))));
  if (selected) {
    element.bg(t.color(palette::kAccentWash)).border_color(t.color(palette::kAccent));
  } else {
    // Only unselected rows react to the pointer, which keeps the selected row's wash from being
    // replaced on hover. The colour is copied into the callback, which runs after this method has
    // returned.
    element.border_color(kit::transparent_black())
        .hover([c = t.color(palette::kInk).with_alpha(kHoverAlpha)](kit::StyleRefinement& s) {
          s.bg(c);
        });
  }
  // Added last, so the cap stands at the right end, after the text column that takes up the free
  // width.
  if (digit) element.child(widgets::keycap(core::cap_text("ctrl-" + std::to_string(*digit)), t));
  return element;
}

Element LauncherView::footer(LauncherContext& cx) const {
  const theme::Theme& t = widgets::current_theme(cx.app());
  // Looked up for each drawing, so the first hint follows the selection. With no row selected it
  // reads "Open".
  const std::optional<LauncherRow> row = selected(std::nullopt, cx.app());
  const bool link = row && std::holds_alternative<LauncherRow::Link>(row->value);
  // The empty stretching child between the hints pushes the Close hint to the right edge.
  return div()
      .flex_none()
      .flex_row()
      .items_center()
      .h(kFooterHeight)
      .p_x(kFooterPaddingX)
      .gap(kFooterGap)
      .child(key_hint("enter", link ? "Open Link" : "Open", t))
      .child(key_hint("ctrl-enter", std::string("Open in ") + core::kDisplayName, t))
      .child(key_hint("ctrl-c", "Copy Path", t))
      .child(div().flex_1())
      .child(key_hint("escape", "Close", t));
}

Element LauncherView::render(kit::Window&, LauncherContext& cx) {
  const kit::App& app = cx.app();
  const theme::Theme& t = widgets::current_theme(app);
  const LauncherResults& r = results(app);
  // Trimmed, so a query of spaces alone counts as none: the strip is then headed "Recent", and an
  // empty card says "Nothing here yet".
  const bool has_query = !util::unicode::trim(query(app)).empty();
  const std::optional<std::string> status = meaning_.read(app).status(app);

  const kit::Hsla shadow = t.color(palette::kShadow);
  // Keys are caught in the capture phase, on their way down to the focused query field, so
  // handle_key can take the arrows and Escape first. A left press inside the card is stopped here;
  // otherwise it would reach the panel's root, whose handler dismisses the launcher.
  auto card =
      div()
          .id("launcher-panel")
          .flex_none()
          .w(kCardWidth)
          .flex_col()
          .bg(t.color(palette::kMenuSurface))
          .border(1)
          .border_color(t.color(palette::kFaintInk))
          .rounded(kCardRadius)
          .p(kCardPadding)
          .shadow({{shadow, {0, 18}, 48, -8}, {shadow.opacity(0.5f), {0, 2}, 6, 0}})
          .key_context("Launcher")
          .capture_key_down(
              cx.listener([](LauncherView& self, const kit::KeyDownEvent& e, kit::Window& w,
                             LauncherContext& cx) { self.handle_key(e, w, cx); }))
          .on_mouse_down(kit::MouseButton::Left, [](const kit::MouseDownEvent&, kit::Window& w,
                                                    kit::App&) { w.stop_propagation(); });

  card.child(query_row(input_, t));
  card.child(divider(t));
  // Present under the same condition as the kStatusHeight added in height().
  if (status) card.child(status_line(*status, t));
  if (!r.items.empty()) {
    card.child(section_header(has_query ? "Matches" : "Recent", 0, t));
    card.child(item_tiles(r, cx));
  }
  // List rows continue the index where the tiles end, while the digits start at 1 whatever the
  // number of tiles.
  size_t index = r.items.size();
  size_t digit = 1;
  // Both counters are captured by reference and run on from one section to the next. With 3 tiles,
  // 2 bookmarks and 1 collection, the collection gets index 5 and digit 3, and handle_key reaches
  // the same row with 3 + 3 - 1 = 5.
  auto section = [&](const char* title, size_t count, auto&& each) {
    if (count == 0) return;
    card.child(section_header(title, count, t));
    for (size_t i = 0; i < count; ++i, ++index, ++digit) {
      // From the tenth list row on there is no cap, as no single digit names it.
      const std::optional<size_t> cap = digit <= kDigitRows ? std::optional(digit) : std::nullopt;
      card.child(result_row(each(i), index, cap, cx));
    }
  };
  // Bookmarks, collections, downloads: selected() walks the groups in this order. Swapping two
  // sections here alone would make a click or a highlight land on another row than the one drawn.
  section("Bookmarks", r.links.size(),
          [&](size_t i) { return LauncherRow{LauncherRow::Link{r.links[i]}}; });
  section("Collections", r.collections.size(),
          [&](size_t i) { return LauncherRow{r.collections[i]}; });
  section("Downloads", r.downloads.size(), [&](size_t i) { return LauncherRow{r.downloads[i]}; });
  if (r.empty()) {
    card.child(empty_block(has_query, t));
  } else {
    // The space under the last row, which height() likewise adds only when there are results.
    card.child(div().flex_none().h(kBottomSpace));
  }
  card.child(divider(t));
  card.child(footer(cx));

  // In a library window's overlay the card is returned bare, without the margin or the dismissing
  // background.
  if (!in_panel_) return card;
  // The root fills the whole panel window, so a left press on the margin around the card dismisses
  // the launcher. Presses on the card don't get this far, since the card stops them.
  return div()
      .id("launcher-root")
      .size_full()
      .p(kPanelMargin)
      .flex_row()
      .items_center()
      .justify_center()
      .on_mouse_down(kit::MouseButton::Left,
                     cx.listener([](LauncherView&, const kit::MouseDownEvent&, kit::Window&,
                                    LauncherContext& cx) {
                       cx.emit(LauncherEvent{LauncherEvent::Dismiss{}});
                     }))
      .child(std::move(card));
}

}  // namespace launcher
