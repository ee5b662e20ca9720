/*
 * Builds the bordered, centred icon box first, then adds a hover look and a pressed look. Both
 * change just the background, so the border and icon keep their colours, and they belong to
 * separate states, so neither replaces the other.
 */
#include "ui/widgets/icon_button.h"

#include "ui/core/palette.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icons.h"

namespace widgets {

kit::Element icon_button(std::string id, std::string_view icon, const theme::Theme& theme,
                         kit::Handler<kit::ClickEvent> on_click) {
  auto button =
      kit::div()
          .id(std::move(id))
          .flex_row()
          .flex_none()
          .items_center()
          .justify_center()
          .size(kIconButtonSize)
          .rounded(kIconButtonRadius)
          .border(1)
          .border_color(theme.color(palette::kHairline))
          .bg(theme.color(palette::kFaintWash))
          .cursor_pointer()
          .on_click(std::move(on_click))
          .child(icons::icon(icon, kIconButtonIcon).text_color(theme.color(palette::kGreyText)));
  button = hover_fill(std::move(button), theme, palette::kStrongWash);
  return press_fill_with(std::move(button),
                         theme.color(palette::kInk).with_alpha(kIconButtonPressAlpha));
}

}  // namespace widgets
