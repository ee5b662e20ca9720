#include "ui/overlays/shortcut_sheet_row.h"

#include "ui/shell/keycap.h"
#include "ui/shell/palette.h"

namespace overlays {

kit::Element shortcut_sheet_row(const ShortcutEntry& entry, const theme::Theme& theme) {
  return kit::div()
      .flex_row()
      .items_center()
      .gap(kShortcutRowGap)
      .child(kit::div().flex_row().flex_none().min_w(kShortcutKeysWidth).child(
          shell::keycap(std::string(entry.keys), theme)))
      .child(kit::div()
                 .flex_1()
                 .min_w(0)
                 .text_size(kShortcutLabelSize)
                 .text_color(theme.color(palette::kStrongText))
                 .child(entry.label));
}

}  // namespace overlays
