/*
 * Builds the plain and the danger row from the same two steps: `row_box` makes the interactive
 * shell and `fill_row` puts in the icon, label and trailing element. Hovering runs in a loop: the
 * row sends `HoverMenuRow`, and a later build compares its id with the hovered one in the slot's
 * overlay to choose the fill. A row's id therefore also names its focus stop and its hover state,
 * and must be unique within a menu.
 */
#include "ui/overlays/menu_row.h"

#include <utility>

#include "ui/core/palette.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icons.h"

namespace overlays {

using kit::Element;

namespace {

Element row_box(const SlotFrame& slot, std::string id) {
  const theme::Theme& theme = slot.frame.theme;
  kit::FocusHandle stop = kit::FocusHandle::named(id);
  Element row =
      kit::div()
          .id(id)
          .tab_stop(stop)
          .flex_row()
          .flex_none()
          .items_center()
          .h(kMenuRowHeight)
          .p_x(kMenuRowPadding)
          .gap(kMenuRowGap)
          .rounded(kMenuRowRadius)
          .cursor_pointer()
          .text_size(kMenuRowText)
          .text_color(theme.color(palette::kStrongText))
          .on_hover([send = slot.send, id](bool hovered, kit::Window& window, kit::App& app) {
            send(HoverMenuRow{id, hovered}, window, app);
          });
  return widgets::press_fill_with(std::move(row),
                                  theme.color(palette::kInk).with_alpha(kMenuRowPressAlpha));
}

void fill_row(Element& row, std::optional<std::string_view> icon, std::string label,
              std::optional<Element> trailing, kit::Hsla icon_colour) {
  if (icon) row.child(icons::icon(*icon, kMenuRowIcon).text_color(icon_colour));
  // The label takes the spare width, which pushes the trailing element to the far edge. The zero
  // minimum width lets a long label shrink and be truncated instead of forcing the row wider.
  row.child(kit::div().flex_auto().min_w(0).truncate().child(std::move(label)));
  if (trailing) row.child(std::move(*trailing));
}

}  // namespace

Element menu_row(const SlotFrame& slot, std::string id, std::optional<std::string_view> icon,
                 std::string label, std::optional<Element> trailing) {
  const theme::Theme& theme = slot.frame.theme;
  // Must come before the next line, which moves `id` away.
  const bool hovered = menu_row_hovered(slot, id);
  Element row = row_box(slot, std::move(id));
  if (hovered) row.bg(theme.color(palette::kInk).with_alpha(kMenuRowHoverAlpha));
  fill_row(row, icon, std::move(label), std::move(trailing), theme.color(palette::kGreyText));
  return row;
}

bool menu_row_hovered(const SlotFrame& slot, std::string_view id) {
  return slot.overlay.menu_hover == id;
}

// Also used by the item menu to tint the trash row's key cap, so the cap and label change
// together.
kit::Hsla danger_colour(bool hovered, const theme::Theme& theme) {
  return theme.color(hovered ? palette::kTextOnDanger : palette::kDanger);
}

Element danger_menu_row(const SlotFrame& slot, std::string id, std::string_view icon,
                        std::string label, std::optional<Element> trailing) {
  const theme::Theme& theme = slot.frame.theme;
  const bool hovered = menu_row_hovered(slot, id);
  const kit::Hsla colour = danger_colour(hovered, theme);
  Element row = row_box(slot, std::move(id));
  // Replaces the strong text colour set by `row_box`. The icon gets this colour too, where a plain
  // row has a grey one.
  row.text_color(colour);
  if (hovered) row.bg(theme.color(palette::kDangerFill));
  fill_row(row, icon, std::move(label), std::move(trailing), colour);
  return row;
}

// Gives the direction in which a key moves through the rows: 1 for the next, -1 for the previous,
// 0 for a key that does not move. Down and Tab give 1, Up and Shift+Tab give -1.
int menu_key_step(const kit::Keystroke& keystroke) {
  const kit::Modifiers& mods = keystroke.modifiers;
  // Combinations with Control, Alt or Meta are left alone. Shift is not tested here because it
  // reverses Tab; with an arrow key it gives 0.
  if (mods.control || mods.alt || mods.meta) return 0;
  if (keystroke.key == "down" && !mods.shift) return 1;
  if (keystroke.key == "up" && !mods.shift) return -1;
  if (keystroke.key == "tab") return mods.shift ? -1 : 1;
  return 0;
}

}  // namespace overlays
