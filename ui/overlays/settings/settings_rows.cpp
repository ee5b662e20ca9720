/*
 * Builds the shared pieces of the settings pages as new element trees on each call.
 * settings_section stacks a heading over a group, and the group takes its children from
 * settings_row_children, which adds the hairlines. A row receives its control as a finished
 * element, while both kinds of button start from button_box and gain a tab stop, colours and a
 * hover effect in settings_button. Elements are taken by value and moved down into their parents.
 */
#include "ui/overlays/settings/settings_rows.h"

#include <utility>

#include "ui/core/palette.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icons.h"

namespace overlays {

namespace {

using kit::div;
using kit::Element;

constexpr float kHeadingGap = 8;
constexpr float kHeadingPadY = 10;
constexpr float kHeadingIcon = 15;
constexpr float kHeadingText = 15;
constexpr int kHeadingWeight = 600;
constexpr float kGroupRadius = 12;
constexpr float kGroupFillAlpha = 0.035f;
constexpr float kHairlineInset = 16;
constexpr float kButtonHeight = 30;
constexpr float kButtonPadX = 12;
constexpr float kButtonRadius = 8;
constexpr float kButtonText = 13;
constexpr float kButtonAlpha = 0.08f;
constexpr float kButtonHoverAlpha = 0.14f;

// Holds only the shape and the label; settings_button adds the colours. flex_none and
// whitespace_nowrap keep the label whole on one line when the row is narrow.
Element button_box(std::string id, std::string_view label) {
  return div()
      .id(std::move(id))
      .flex_row()
      .items_center()
      .justify_center()
      .flex_none()
      .h(kButtonHeight)
      .p_x(kButtonPadX)
      .rounded(kButtonRadius)
      .text_size(kButtonText)
      .whitespace_nowrap()
      .cursor_pointer()
      .child(std::string(label));
}

}  // namespace

Element settings_heading(std::string_view icon, std::string_view title,
                         const theme::Theme& theme) {
  return div()
      .flex_row()
      .items_center()
      .gap(kHeadingGap)
      .p_y(kHeadingPadY)
      .child(icons::icon(icon, kHeadingIcon).text_color(theme.color(palette::kGreyText)))
      .child(div()
                 .text_size(kHeadingText)
                 .font_weight(kHeadingWeight)
                 .text_color(theme.color(palette::kStrongText))
                 .child(std::string(title)));
}

std::vector<Element> settings_row_children(std::vector<Element> rows, const theme::Theme& theme) {
  std::vector<Element> out;
  // n rows need n - 1 hairlines, so twice the row count is always enough: 3 rows give 5 elements
  // in room for 6. No rows give an empty result.
  out.reserve(rows.size() * 2);
  for (size_t i = 0; i < rows.size(); ++i) {
    // The hairline goes in ahead of each row but the first, which also leaves none after the last.
    if (i > 0) {
      out.push_back(div().h(1).m_x(kHairlineInset).flex_none().bg(
          theme.color(palette::kFaintInk)));
    }
    out.push_back(std::move(rows[i]));
  }
  return out;
}

Element settings_group(std::vector<Element> rows, const theme::Theme& theme) {
  Element group = div()
                      .flex_col()
                      .rounded(kGroupRadius)
                      .border(1)
                      .border_color(theme.color(palette::kFaintInk))
                      .bg(theme.color(palette::kInk).with_alpha(kGroupFillAlpha));
  // The returned vector lives until the loop ends, so its elements can be moved out one by one.
  // With no rows the group is still drawn, as an empty bordered box.
  for (Element& child : settings_row_children(std::move(rows), theme)) {
    group.child(std::move(child));
  }
  return group;
}

Element settings_section(std::string_view icon, std::string_view title, std::vector<Element> rows,
                         const theme::Theme& theme) {
  return div()
      .flex_col()
      .child(settings_heading(icon, title, theme))
      .child(settings_group(std::move(rows), theme));
}

Element settings_spacer() {
  return div().h(kSectionSpacer).flex_none();
}

Element settings_row(std::string_view title, std::string_view description, Element control,
                     const theme::Theme& theme) {
  // The text column takes the free width, and min_w(0) lets it shrink below its content so that a
  // long description does not push the control out.
  Element text = div()
                     .flex_col()
                     .flex_1()
                     .min_w(0)
                     .gap(kRowTextGap)
                     .child(div()
                                .text_size(kRowTitleSize)
                                .text_color(theme.color(palette::kStrongText))
                                .child(std::string(title)));
  // Without a description no child is added, so no kRowTextGap is left under the title and it
  // stays centred beside the control.
  if (!description.empty()) {
    text.child(div()
                   .text_size(kRowDescriptionSize)
                   .text_color(theme.color(palette::kGreyText))
                   .child(std::string(description)));
  }
  return div()
      .flex_row()
      .items_center()
      .gap(kRowGap)
      .p_y(kRowPadY)
      .p_x(kRowPadX)
      .child(std::move(text))
      .child(std::move(control));
}

Element settings_link(std::string id, std::string_view label, const theme::Theme& theme) {
  return settings_button(std::move(id), label, false, theme);
}

Element settings_button(std::string id, std::string_view label, bool accent,
                        const theme::Theme& theme) {
  // `id` is copied into button_box and not moved, because focusable needs it in the same
  // expression.
  Element button = widgets::focusable(button_box(id, label), id, theme);
  if (accent) {
    // Returns from this branch before the plain colours below can replace the accent fill.
    button.bg(theme.color(palette::kAccentFill)).text_color(theme.color(palette::kTextOnAccent));
    return widgets::hover_dim(std::move(button));
  }
  // The ink wash is 0.08 at rest and 0.14 under the pointer; the two must differ for the hover to
  // be seen.
  button.bg(theme.color(palette::kInk).with_alpha(kButtonAlpha))
      .text_color(theme.color(palette::kStrongText));
  return widgets::hover_wash(std::move(button), theme, kButtonHoverAlpha);
}

Element no_control() {
  // A bare div without size or content, for callers that must pass or return an Element.
  return div();
}

}  // namespace overlays
