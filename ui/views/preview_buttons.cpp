// The preview's two corner buttons: the info panel and closing.
#include "ui/shell/icon_button.h"
#include "ui/shell/shell.h"

namespace shell {

namespace {

constexpr float kGap = 8;

}  // namespace

kit::Element Shell::preview_buttons(Cx& cx) {
  const theme::Theme& t = current_theme(cx.app());
  return kit::div()
      .flex_row()
      .gap(kGap)
      .child(icon_button("preview-info", "info-circle", t,
                         cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window&,
                                        Cx& cx) { self.toggle_info(cx); })))
      .child(icon_button("preview-close", "close", t,
                         cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window&,
                                        Cx& cx) { self.close_preview(true, cx); })));
}

}  // namespace shell
