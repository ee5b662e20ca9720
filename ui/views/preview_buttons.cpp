// The preview's two corner buttons: the info panel and closing.
#include "ui/views/preview_buttons.h"

#include <utility>

#include "ui/widgets/icon_button.h"

namespace views {

namespace {

constexpr float kGap = 8;

}  // namespace

kit::Element preview_buttons(const theme::Theme& theme, kit::Handler<kit::ClickEvent> on_info,
                             kit::Handler<kit::ClickEvent> on_close) {
  return kit::div()
      .flex_row()
      .gap(kGap)
      .child(widgets::icon_button("preview-info", "info-circle", theme, std::move(on_info)))
      .child(widgets::icon_button("preview-close", "close", theme, std::move(on_close)));
}

}  // namespace views
