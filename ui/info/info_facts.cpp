// The info panel's read-mostly sections: where the item is filed, where it came from, its
// details, the text in its picture, the way to similar items, and its colours. Each row sends
// its click to the window as an `info::Command`.
#include <string>
#include <vector>

#include <fmt/format.h>


#include "kit/app.h"
#include "kit/window.h"
#include "library/util/unicode.h"
#include "ui/core/palette.h"
#include "ui/core/theme.h"
#include "ui/desktop/copy.h"
#include "ui/info/info_panel.h"
#include "ui/info/info_pieces.h"
#include "ui/info/info_text.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icons.h"

namespace info {

namespace {

using kit::div;
using kit::Element;

constexpr float kRowHover = 0.09f;
constexpr float kRowIcon = 14;
constexpr float kRowText = 13;
constexpr float kChevronIcon = 11;
constexpr float kOutIcon = 12;

// These paddings are part of `kTextWrapWidth`: the panel's 300 less 2 x 4 outer padding, 2 x 1
// border, 2 x 16 content padding and 2 x 12 here leaves 234. Change one and the estimated line
// count no longer matches the drawn box.
constexpr float kTextPadX = 12;
constexpr float kTextRadius = 8;
constexpr float kTextWash = 0.05f;
constexpr float kTextSize = 12;
// The box lays out only the lines it can show and one more, which tells that the text is cut:
// a long text is not shaped to its end on every frame.
constexpr int kTextShownLines =
    static_cast<int>((kTextBoxMaxHeight - 2 * kTextBoxPadY) / kTextLineHeight) + 1;
constexpr float kFadeHeight = 56;
// The fade reaches the full box colour at 0.85 of its 56 pixels, after 47.6, so the last 8.4 hide
// the cut line completely.
constexpr float kFadeSolidAt = 0.85f;
constexpr float kFadeAngle = 180;
constexpr float kFullAbove = 8;
constexpr float kFullHeight = 28;
constexpr float kFullPadX = 10;
constexpr float kFullRadius = 7;
constexpr float kFullBorderAlpha = 0.16f;
constexpr float kFullGap = 6;
constexpr float kFullHover = 0.05f;
constexpr float kFullText = 12.5f;
constexpr int kFullWeight = 500;
constexpr float kFullIcon = 13;
constexpr float kSwatchGap = 8;

// `min_w(0)` lets the text shrink below its natural width, which `truncate` needs. Without it a
// long collection name or address would push the icon after it out of the row.
Element row_text(std::string text, const theme::Theme& theme) {
  return div()
      .flex_1()
      .min_w(0)
      .truncate()
      .text_size(kRowText)
      .text_color(theme.color(palette::kStrongText))
      .child(std::move(text));
}

Element row_icon(std::string_view name, float size, palette::Role colour,
                 const theme::Theme& theme) {
  return icons::icon(name, size).text_color(theme.color(colour));
}


}  // namespace

// The order of the statements is the order on the screen. All three headings are added for every
// item, while the other sections built here may add nothing.
void add_facts(Element& content, const records::Item& item, const records::Library& library,
               const theme::Theme& theme, const Send& send) {
  const std::string id = item.id;

  // COLLECTION
  const RowText place = place_of(item, library);
  Element collection =
      row_box("info-collection", theme)
          .cursor_pointer()
          .on_click(click_sends(send, MoveToCollection{id}))
          .child(row_icon(place.icon, kRowIcon, palette::kGreyText, theme))
          .child(row_text(place.text, theme))
          .child(row_icon("alt-arrow-down", kChevronIcon, palette::kDimText, theme));
  content.child(section_heading("COLLECTION", theme))
      .child(widgets::hover_wash(std::move(collection), theme, kRowHover));

  // SOURCE
  const std::optional<std::string> address = item.sourceURL;
  const RowText source_text = source_of(item);
  Element source = row_box("info-source", theme)
                       .child(row_icon(source_text.icon, kRowIcon, palette::kGreyText, theme))
                       .child(row_text(source_text.text, theme));
  // The arrow depends on the icon name that `source_of` chose, and the click below depends on the
  // address. Renaming that icon there without changing this test would silently drop the arrow.
  if (source_text.icon == "globe") {
    source.child(row_icon("arrow-up-right", kOutIcon, palette::kDimText, theme));
  }
  // Without an address the row stays plain text: no pointer, no click and no hover wash, so it
  // doesn't look like a link.
  if (address) {
    source.cursor_pointer().on_click(click_sends(send, OpenAddress{*address}));
    source = widgets::hover_wash(std::move(source), theme, kRowHover);
  }
  content.child(section_heading("SOURCE", theme)).child(std::move(source));

  // DETAILS
  content.child(section_heading("DETAILS", theme));
  // The pairs are bound by non-const reference so that each value can be moved into its row; the
  // list is not used after the loop.
  for (auto& [label, value] : details_of(item)) {
    content.child(detail_row(label, std::move(value), theme));
  }
}

// Whether the text is cut has to be known before layout, so it is taken from the height the probe
// stored in an earlier frame, or from an estimate. That one answer decides the fade and the
// button, and goes to the probe, which asks for another frame if layout disagrees.
void add_picture_text(Element& content, const InfoFrame& view, const records::Item& item,
                      const theme::Theme& theme) {
  // Text of nothing but white space counts as no text, so no empty box appears under a heading.
  if (!item.ocrText || !util::unicode::has_non_white_space(*item.ocrText)) return;
  const std::string text(*item.ocrText);
  const std::string id = item.id;
  // Zero means that nothing has been measured yet. The estimate then stands in: three wrapped
  // lines give 3 x 17 = 51 pixels.
  const float measured = view.text_probe.get();
  const float height = measured > 0 ? measured
                                    : static_cast<float>(wrapped_lines(text, kTextWrapWidth)) *
                                          kTextLineHeight;
  // The probe measures the clamped text, yet a cut text still counts as tall because the clamp
  // allows one line more than fits. If there were room for 6.4 lines (108.8 pixels), the clamp
  // would be 7 lines and the probe would report 119. This test must stay the exact opposite of the
  // one in `HeightProbe::prepaint`.
  const bool tall = height + 2 * kTextBoxPadY > kTextBoxMaxHeight;
  const kit::Hsla box_colour = theme::lerp(theme.color(palette::kBaseSurface),
                                              theme.color(palette::kInk), kTextWash);

  // A click copies the whole text, not just the lines shown. The probe sits inside the padding,
  // stretched over the text block, so the height it reports leaves the padding out and
  // `kTextBoxPadY` is passed along with it.
  Element box =
      div()
          .id("info-ocr")
          .relative()
          .max_h(kTextBoxMaxHeight)
          .overflow_hidden()
          .p_x(kTextPadX)
          .p_y(kTextBoxPadY)
          .rounded(kTextRadius)
          .bg(box_colour)
          .cursor_pointer()
          .text_size(kTextSize)
          .line_height(kTextLineHeight)
          .text_color(theme.color(palette::kGreyText))
          .on_click(click_sends(view.send, CopyText{text, std::string(copy::kCopiedTheText)}))
          .child(div()
                     .relative()
                     .line_clamp(kTextShownLines)
                     .child(text)
                     .child(text_height_probe(view.text_probe, kTextBoxPadY, !tall)
                                .absolute()
                                .inset(0)));
  // Added after the text so that it is painted over it. Both stops use the box's own colour and
  // differ in alpha alone, so the text seems to sink into the box.
  if (tall) {
    box.child(div()
                  .absolute()
                  .left(0)
                  .right(0)
                  .bottom(0)
                  .h(kFadeHeight)
                  .rounded_b(kTextRadius)
                  .bg(kit::linear_gradient(kFadeAngle, {box_colour.with_alpha(0), 0},
                                           {box_colour, kFadeSolidAt})));
  }
  content.child(section_heading("TEXT IN PICTURE", theme)).child(std::move(box));
  if (!tall) return;
  // The handler is written out instead of using `click_sends` because the command carries the
  // click's position. It captures copies of `send` and `id`, since a click comes after the frame's
  // `InfoFrame` is gone.
  Element full =
      div()
          .id("info-ocr-full")
          .h(kFullHeight)
          .p_x(kFullPadX)
          .rounded(kFullRadius)
          .border(1)
          .border_color(theme.color(palette::kInk).with_alpha(kFullBorderAlpha))
          .flex_row()
          .items_center()
          .justify_center()
          .gap(kFullGap)
          .cursor_pointer()
          .text_size(kFullText)
          .font_weight(kFullWeight)
          .text_color(theme.color(palette::kStrongText))
          .on_click([send = view.send, id](const kit::ClickEvent& e, kit::Window& window,
                                           kit::App& app) {
            send(ShowPictureText{id, e.position()}, window, app);
          })
          .child(row_icon("expand-arrows", kFullIcon, palette::kGreyText, theme))
          .child("Show Full Text");
  // The space above belongs to a wrapper, so the hover wash and the click area cover the button
  // and not the gap.
  content.child(
      div().pt(kFullAbove).child(widgets::hover_wash(std::move(full), theme, kFullHover)));
}

void add_find(Element& content, const records::Item& item, const records::Library& library,
              const theme::Theme& theme, const Send& send) {
  // The similarity search starts from the item's own embedding, so an item without one gets
  // neither row nor heading.
  if (!library.embeddings().contains(item.id)) return;
  const std::string id = item.id;
  Element row =
      row_box("info-similar", theme)
          .cursor_pointer()
          .on_click(click_sends(send, FindSimilar{id}))
          .child(row_icon("magic-stick-3", kRowIcon, palette::kGreyText, theme))
          .child(row_text("Find Similar", theme));
  content.child(section_heading("FIND", theme))
      .child(widgets::hover_wash(std::move(row), theme, kRowHover));
}

// The thumbnail's palette wins. The item's own `colors` are parsed when there is no thumbnail at
// all, so a thumbnail with an empty palette leaves the section out.
void add_colours(Element& content, const InfoFrame& view, const records::Item& item,
                 const theme::Theme& theme) {
  std::vector<thumbs::Rgb> palette_colours;
  const auto thumb = view.model.thumb(item.id);
  if (thumb) {
    palette_colours = thumb->palette;
  } else {
    palette_colours = parse_hex_colour(item.colors);
  }
  if (palette_colours.empty()) return;
  Element row = div().id("info-colours").flex_row().gap(kSwatchGap);
  // The index goes into each swatch's id, which keeps the ids distinct even when the palette holds
  // the same colour twice.
  for (size_t i = 0; i < palette_colours.size(); ++i) {
    const std::string label = colour_label(palette_colours[i]);
    row.child(colour_swatch(i, palette_colours[i], theme,
                            click_sends(view.send, CopyText{label, copy::copied_notice(label)})));
  }
  content.child(section_heading("COLOURS", theme)).child(std::move(row));
}

}  // namespace info
