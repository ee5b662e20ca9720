#include "ui/overlays/menu_row.h"

#include <utility>

#include "ui/core/palette.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icons.h"

namespace overlays {

using kit::Element;

namespace {

Element row_box(std::string id, const theme::Theme& theme) {
  Element row = kit::div()
                    .id(std::move(id))
                    .flex_row()
                    .flex_none()
                    .items_center()
                    .h(kMenuRowHeight)
                    .p_x(kMenuRowPadding)
                    .gap(kMenuRowGap)
                    .rounded(kMenuRowRadius)
                    .cursor_pointer()
                    .text_size(kMenuRowText)
                    .text_color(theme.color(palette::kStrongText));
  return widgets::press_fill_with(std::move(row),
                                  theme.color(palette::kInk).with_alpha(kMenuRowPressAlpha));
}

void fill_row(Element& row, std::optional<std::string_view> icon, std::string label,
              std::optional<Element> trailing, kit::Hsla icon_colour) {
  if (icon) row.child(icons::icon(*icon, kMenuRowIcon).text_color(icon_colour));
  row.child(kit::div().flex_auto().min_w(0).truncate().child(std::move(label)));
  if (trailing) row.child(std::move(*trailing));
}

}  // namespace

Element menu_row(std::string id, std::optional<std::string_view> icon, std::string label,
                 std::optional<Element> trailing, const theme::Theme& theme) {
  Element row = widgets::hover_wash(row_box(std::move(id), theme), theme, kMenuRowHoverAlpha);
  fill_row(row, icon, std::move(label), std::move(trailing), theme.color(palette::kGreyText));
  return row;
}

kit::Hsla danger_colour(bool hovered, const theme::Theme& theme) {
  return theme.color(hovered ? palette::kTextOnDanger : palette::kDanger);
}

Element danger_menu_row(std::string id, std::string_view icon, std::string label,
                        std::optional<Element> trailing, bool hovered, const theme::Theme& theme) {
  const kit::Hsla colour = danger_colour(hovered, theme);
  Element row = widgets::hover_danger(row_box(std::move(id), theme), theme);
  row.text_color(colour);
  if (hovered) row.bg(theme.color(palette::kDangerFill));
  fill_row(row, icon, std::move(label), std::move(trailing), colour);
  return row;
}

Element track_menu_hover(Element row, std::string id, const Send& send) {
  row.on_hover([send, id = std::move(id)](bool hovered, kit::Window& window, kit::App& app) {
    send(HoverMenuRow{id, hovered}, window, app);
  });
  return row;
}

}  // namespace overlays
