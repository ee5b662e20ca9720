/*
 * Builds the small elements that the info panel's sections are put together from, and measures the
 * picture text so that its box can tell whether the text fits. The builders keep no state: each
 * returns a new element styled from the theme, with any click handler supplied by the caller. What
 * outlives a frame is the height cell: the probe writes it once layout is known, and
 * `add_picture_text` reads it when it builds a later frame.
 */
#include "ui/info/info_pieces.h"

#include <memory>

#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/section_label.h"

namespace info {

namespace {

using kit::div;
using kit::Element;

constexpr float kHeadingAbove = 18;
constexpr float kHeadingBelow = 8;

constexpr float kDetailHeight = 26;
constexpr float kDetailLabelWidth = 90;
constexpr float kDetailText = 12.5f;

constexpr float kRowHeight = 34;
constexpr float kRowPadX = 10;
constexpr float kRowRadius = 8;
constexpr float kRowWash = 0.05f;
constexpr float kRowGap = 8;

constexpr float kSwatchSize = 26;
constexpr float kSwatchRingAlpha = 0.18f;

constexpr float kChipHeight = 24;
constexpr float kChipPadLeft = 9;
// Equals the space above and below the remove button, (24 - 16) / 2 = 4, so the button sits evenly
// in the chip's right end.
constexpr float kChipPadRight = 4;
constexpr float kChipRadius = 7;
constexpr float kChipWash = 0.08f;
constexpr float kChipGap = 3;
constexpr float kChipText = 12;
constexpr float kUntagSize = 16;
constexpr float kUntagRadius = 4;
constexpr float kUntagHover = 0.12f;
constexpr float kUntagIcon = 9;

constexpr float kSuggestHeight = 22;
constexpr float kSuggestPadX = 8;
constexpr float kSuggestRadius = 6;
constexpr float kSuggestHover = 0.06f;
constexpr float kSuggestText = 11.5f;

// Writes the laid-out height of the block it covers and asks for a frame when the fit changed.
class HeightProbe final : public kit::CustomElement {
 public:
  // `fits` is the answer the current frame was built with, not a measured one; `prepaint` compares
  // the two.
  HeightProbe(kit::Cell<float> height, float padding, bool fits)
      : height_(std::move(height)), padding_(padding), fits_(fits) {}
  // Runs when the bounds are known, which is too late to change the elements of this frame; a
  // correction needs another one.
  void prepaint(const kit::Bounds& bounds, kit::Window& window, kit::App&) override {
    const float h = bounds.size.height;
    height_.set(h);
    // At exactly the maximum height the text still fits, as in `add_picture_text`, where tall
    // means strictly greater. If the two disagreed on that case, every frame would ask for the
    // next.
    const bool fits = h + 2 * padding_ <= kTextBoxMaxHeight;
    // The next frame is built from the new height and passes the new answer, so the requests stop
    // once both agree. Without the request a wrong first estimate would stay visible until
    // something else caused a redraw.
    if (fits != fits_) window.request_animation_frame();
  }

 private:
  kit::Cell<float> height_;
  float padding_;
  bool fits_;
};

}  // namespace

Element section_heading(std::string text, const theme::Theme& theme) {
  return div()
      .flex_row()
      .items_center()
      .pt(kHeadingAbove)
      .pb(kHeadingBelow)
      .child(div().flex_1().child(
          widgets::section_label(std::move(text), theme.color(palette::kDimText))));
}

// The label column has a fixed width so that the values of all rows line up. Of the 258 pixels
// inside the content padding at most 168 are left for the value, and a longer one is truncated.
Element detail_row(std::string_view label, std::string value, const theme::Theme& theme) {
  return div()
      .flex_row()
      .items_center()
      .h(kDetailHeight)
      .text_size(kDetailText)
      .child(div()
                 .w(kDetailLabelWidth)
                 .flex_none()
                 .text_color(theme.color(palette::kDimText))
                 .child(std::string(label)))
      .child(div()
                 .flex_1()
                 .min_w(0)
                 .truncate()
                 .text_color(theme.color(palette::kStrongText))
                 .child(std::move(value)));
}

// Leaves out the pointer, click and hover wash, because a row may be plain text, as SOURCE is
// without an address. Callers add them when the row does something.
Element row_box(std::string id, const theme::Theme& theme) {
  return div()
      .id(std::move(id))
      .h(kRowHeight)
      .p_x(kRowPadX)
      .rounded(kRowRadius)
      .bg(theme.color(palette::kInk).with_alpha(kRowWash))
      .flex_row()
      .items_center()
      .gap(kRowGap);
}

// Channels run from 0 to 255 and are scaled to 0 to 1, so 128 becomes about 0.502. The ring keeps
// a colour close to the panel's background visible.
Element colour_swatch(size_t index, thumbs::Rgb colour, const theme::Theme& theme,
                      kit::Handler<kit::ClickEvent> on_click) {
  return div()
      .id("info-colour-" + std::to_string(index))
      .size(kSwatchSize)
      .flex_none()
      .rounded_full()
      .bg(kit::from_rgb(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f))
      .border(1)
      .border_color(theme.color(palette::kInk).with_alpha(kSwatchRingAlpha))
      .cursor_pointer()
      .on_click(std::move(on_click));
}

// Just the cross takes a click; the chip's body does nothing. Ids come from the tag's id rather
// than its name, so they don't depend on how the tag is called.
Element tag_chip(const records::Tag& tag, const theme::Theme& theme,
                 kit::Handler<kit::ClickEvent> on_remove) {
  Element untag = div()
                      .id("untag-" + tag.id)
                      .size(kUntagSize)
                      .flex_none()
                      .rounded(kUntagRadius)
                      .flex_row()
                      .items_center()
                      .justify_center()
                      .cursor_pointer()
                      .on_click(std::move(on_remove))
                      .child(icons::icon("close", kUntagIcon)
                                 .text_color(theme.color(palette::kGreyText)));
  // Applied before the button goes into the chip, so the wash covers the button's 16 pixels and
  // not the whole chip.
  untag = widgets::hover_wash(std::move(untag), theme, kUntagHover);
  return div()
      .id("tag-" + tag.id)
      .h(kChipHeight)
      .pl(kChipPadLeft)
      .pr(kChipPadRight)
      .rounded(kChipRadius)
      .bg(theme.color(palette::kInk).with_alpha(kChipWash))
      .flex_row()
      .items_center()
      .gap(kChipGap)
      .child(div()
                 .text_size(kChipText)
                 .text_color(theme.color(palette::kStrongText))
                 .whitespace_nowrap()
                 .child(tag.name))
      .child(std::move(untag));
}

// Here the whole row is the click target. Its id is made from the name, so names shown together
// must be distinct.
Element suggestion_row(const std::string& name, const theme::Theme& theme,
                       kit::Handler<kit::ClickEvent> on_click) {
  Element row = div()
                    .id("suggest-" + name)
                    .h(kSuggestHeight)
                    .p_x(kSuggestPadX)
                    .rounded(kSuggestRadius)
                    .border(1)
                    .border_color(theme.color(palette::kFaintInk))
                    .flex_row()
                    .items_center()
                    .cursor_pointer()
                    .text_size(kSuggestText)
                    .text_color(theme.color(palette::kGreyText))
                    .whitespace_nowrap()
                    .on_click(std::move(on_click))
                    .child(name);
  return widgets::hover_wash(std::move(row), theme, kSuggestHover);
}

// The probe reports its own bounds, so the caller must stretch it over the block to be measured.
// `padding` is what surrounds that block on one side, and `fits` must be the answer used to build
// this same frame.
Element text_height_probe(kit::Cell<float> height, float padding, bool fits) {
  return kit::custom(std::make_shared<HeightProbe>(std::move(height), padding, fits));
}

}  // namespace info
