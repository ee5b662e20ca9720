// The preview's two corner buttons: the info panel and closing.
#include "ui/shell/shell.h"
#include "ui/widgets/icon_button.h"

namespace shell {

namespace {

constexpr float kGap = 8;

}  // namespace

kit::Element Shell::preview_buttons(Cx& cx) {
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

}  // namespace shell
