/*
 * Draws the Dark and Light segments and marks the one that matches the theme it is given.
 * settings_children derives both marks from `is_light`, so exactly one segment is selected in a
 * render. A click only sends PickAppearance, and the mark moves when a later render receives the
 * other theme.
 */
#include "ui/overlays/settings/settings_segments.h"

#include <string>

#include "ui/core/palette.h"
#include "ui/widgets/focus_ring.h"

namespace overlays {

namespace {

using kit::div;
using kit::Element;

constexpr float kBoxPad = 3;
constexpr float kBoxGap = 4;
constexpr float kBoxRadius = 9;
constexpr float kBoxAlpha = 0.06f;
constexpr float kSegmentHeight = 26;
constexpr float kSegmentPadX = 12;
constexpr float kSegmentRadius = 7;
constexpr float kSegmentText = 13;
constexpr int kSegmentWeight = 500;
constexpr float kSelectedAlpha = 0.14f;

// `dark` is what a click asks for and `selected` is how the segment looks. The selected segment
// keeps its listener too, so a click on it still sends a command; appearance_differs returns false
// for that one.
Element segment(std::string_view label, bool dark, bool selected, const theme::Theme& theme,
                const SettingsSend& send) {
  const std::string id = "appearance-" + std::string(label);
  Element e = div()
                  .id(id)
                  .flex_row()
                  .items_center()
                  .flex_none()
                  .h(kSegmentHeight)
                  .p_x(kSegmentPadX)
                  .rounded(kSegmentRadius)
                  .text_size(kSegmentText)
                  .font_weight(kSegmentWeight)
                  .cursor_pointer()
                  .text_color(theme.color(selected ? palette::kStrongText : palette::kGreyText))
                  .child(std::string(label))
                  .on_click(settings_click(send, PickAppearance{dark}));
  // An unselected segment has no fill of its own, so the box's fainter wash shows behind it.
  if (selected) e.bg(theme.color(palette::kInk).with_alpha(kSelectedAlpha));
  return widgets::focusable(std::move(e), id, theme);
}

}  // namespace

Element settings_children(const theme::Theme& theme, const SettingsSend& send) {
  const bool dark = !theme.is_light;
  return div()
      .id("appearance")
      .flex_row()
      .flex_none()
      .items_center()
      .p(kBoxPad)
      .gap(kBoxGap)
      .rounded(kBoxRadius)
      .bg(theme.color(palette::kInk).with_alpha(kBoxAlpha))
      .child(segment("Dark", true, dark, theme, send))
      .child(segment("Light", false, !dark, theme, send));
}

}  // namespace overlays
