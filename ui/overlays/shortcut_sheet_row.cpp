/*
 * Measures a key cap and lays out one row of the shortcuts sheet. The sheet calls `keycap_width`
 * over its entries first and passes the widest result back as `keys_width`.
 */
#include "ui/overlays/shortcut_sheet_row.h"

#include <algorithm>
#include <cmath>

#include "ui/core/palette.h"
#include "ui/widgets/keycap.h"

namespace overlays {

namespace {

// The cap's hairline border, on each side.
constexpr float kKeycapBorder = 1;

}  // namespace

float keycap_width(std::string_view keys, kit::TextSystem& text) {
  kit::TextStyle style;
  style.font_size = widgets::kKeycapTextSize;
  style.font_weight = widgets::kKeycapWeight;
  // The style must match the cap's own text size and weight, or the measured column would not fit
  // the drawn cap.
  const float inner = text.advance(std::string(keys), style);
  // Padding and border count on both sides, and a short key still gets the minimum width. Rounding
  // up comes last, so 41.3 becomes 42 and the text is not squeezed by a fraction.
  return std::ceil(
      std::max(inner + 2 * (widgets::kKeycapPadding + kKeycapBorder), widgets::kKeycapMinWidth));
}

// The key column neither grows nor shrinks, so labels line up from row to row; the label takes the
// remaining width and may shrink below its text's natural width.
kit::Element shortcut_sheet_row(const ShortcutEntry& entry, float keys_width,
                                const theme::Theme& theme) {
  return kit::div()
      .flex_row()
      .items_center()
      .gap(kShortcutRowGap)
      .child(kit::div()
                 .flex_row()
                 .flex_none()
                 .w(keys_width)
                 .child(widgets::keycap(std::string(entry.keys), theme)
                            .id("shortcut-keys-" + entry.keys)))
      .child(kit::div()
                 .id("shortcut-label-" + entry.keys)
                 .flex_1()
                 .min_w(0)
                 .text_size(kShortcutLabelSize)
                 .text_color(theme.color(palette::kStrongText))
                 .child(entry.label));
}

}  // namespace overlays
