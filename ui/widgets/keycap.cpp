/*
 * Builds the cap as a fixed-height box whose fill and border are the same ink at two low alphas,
 * so both follow the theme.
 */
#include "ui/widgets/keycap.h"

#include "ui/core/palette.h"

namespace widgets {

kit::Element keycap(std::string&& keys, const theme::Theme& theme) {
  const kit::Hsla ink = theme.color(palette::kInk);
  return kit::div()
      .flex_row()
      .items_center()
      .justify_center()
      .flex_none()
      .h(kKeycapHeight)
      .min_w(kKeycapMinWidth)
      .p_x(kKeycapPadding)
      .rounded(kKeycapRadius)
      .bg(ink.with_alpha(kKeycapFaceAlpha))
      .border(1)
      .border_color(ink.with_alpha(kKeycapEdgeAlpha))
      .text_size(kKeycapTextSize)
      .font_weight(kKeycapWeight)
      .text_color(theme.color(palette::kGreyText))
      .whitespace_nowrap()
      .child(std::move(keys));
}

// The temporary string binds to the rvalue overload above, so this call does not recurse.
kit::Element keycap(std::string_view keys, const theme::Theme& theme) {
  return keycap(std::string(keys), theme);
}

}  // namespace widgets
