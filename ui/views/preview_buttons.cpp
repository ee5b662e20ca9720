// The preview's two corner buttons: the info panel and closing.
#include "ui/views/preview_buttons.h"
#include "ui/widgets/icon_button.h"

namespace views {

namespace {

using shell::Shell;

constexpr float kGap = 8;

}  // namespace

kit::Element preview_buttons(Cx& cx) {
  const theme::Theme& t = widgets::current_theme(cx.app());
  return kit::div()
      .flex_row()
      .gap(kGap)
      .child(widgets::icon_button("preview-info", "info-circle", t,
                                  cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window&,
                                                 Cx& cx) { self.toggle_info(cx); })))
      .child(widgets::icon_button("preview-close", "close", t,
                                  cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window&,
                                                 Cx& cx) { self.close_preview(true, cx); })));
}

}  // namespace views
