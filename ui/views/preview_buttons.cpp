// The preview's two corner buttons: the info panel and closing.
#include <string>

#include "ui/shell/hover.h"
#include "ui/shell/palette.h"
#include "ui/shell/shell.h"
#include "ui/widgets/icons.h"

namespace shell {

namespace {

using kit::div;
using kit::Element;

constexpr float kGap = 8;
constexpr float kButton = 28;
constexpr float kRadius = 7;
constexpr float kIcon = 14;
constexpr float kPressedInkAlpha = 0.16f;

Element corner_button(std::string id, std::string_view icon_name, const theme::Theme& t) {
  Element button =
      div()
          .id(std::move(id))
          .size(kButton)
          .flex_none()
          .rounded(kRadius)
          .bg(t.color(palette::kFaintWash))
          .border(1)
          .border_color(t.color(palette::kHairline))
          .flex()
          .items_center()
          .justify_center()
          .cursor_pointer()
          .child(icons::icon(icon_name, kIcon).text_color(t.color(palette::kGreyText)));
  button = hover_fill(std::move(button), t, palette::kStrongWash);
  return press_fill_with(std::move(button), t.color(palette::kInk).with_alpha(kPressedInkAlpha));
}

}  // namespace

Element Shell::preview_buttons(Cx& cx) {
  const theme::Theme& t = current_theme(cx.app());
  return div()
      .flex_row()
      .gap(kGap)
      .child(corner_button("preview-info", "info-circle", t)
                 .on_click(cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window&,
                                          Cx& cx) { self.toggle_info(cx); })))
      .child(corner_button("preview-close", "close", t)
                 .on_click(cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window&,
                                          Cx& cx) { self.close_preview(true, cx); })));
}

}  // namespace shell
