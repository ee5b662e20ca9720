// The bulk bar: a floating pill at the foot of the content card while two or more items are
// selected and no preview is open, with Move, Copy, Favourite, Delete (Restore in the Trash) and
// a close button.
#include <string>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/actions.h"
#include "ui/core/count_text.h"
#include "ui/core/palette.h"
#include "ui/shell/shell.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/widgets.h"

namespace shell {

namespace {

using kit::div;
using kit::Element;

constexpr float kBottom = 14;
constexpr float kPillHeight = 44;
constexpr float kPillPadLeft = 16;
constexpr float kPillPadRight = 5;
constexpr float kPillGap = 2;
constexpr float kPillRadius = 14;
constexpr float kLabelSize = 13.5f;
constexpr int kLabelWeight = 600;
constexpr float kLabelPadRight = 8;
constexpr float kButtonHeight = 34;
constexpr float kButtonPadX = 12;
constexpr float kButtonGap = 7;
constexpr float kButtonRadius = 7;
constexpr float kButtonText = 13;
constexpr int kButtonWeight = 500;
constexpr float kButtonIcon = 14;
constexpr float kCloseIcon = 13;
constexpr float kHoverAlpha = 0.12f;
constexpr float kPressAlpha = 0.18f;

template <class A>
kit::Handler<kit::ClickEvent> run_action() {
  return [](const kit::ClickEvent&, kit::Window& window, kit::App&) {
    window.dispatch_action(A{});
  };
}

}  // namespace

Element Shell::render_bulk_bar(const theme::Theme& t, Cx& cx) {
  const auto plain = [&](std::string id, std::string_view icon, std::string label) {
    auto button = div()
                      .id(std::move(id))
                      .h(kButtonHeight)
                      .p_x(kButtonPadX)
                      .gap(kButtonGap)
                      .rounded(kButtonRadius)
                      .flex_row()
                      .items_center()
                      .cursor_pointer()
                      .text_size(kButtonText)
                      .font_weight(kButtonWeight)
                      .text_color(t.color(palette::kStrongText))
                      .child(icons::icon(icon, kButtonIcon).text_color(t.color(palette::kGreyText)))
                      .child(std::move(label));
    button = widgets::hover_wash(std::move(button), t, kHoverAlpha);
    return widgets::press_sink_with(std::move(button),
                                    t.color(palette::kInk).with_alpha(kPressAlpha));
  };

  auto move = plain("bulk-move", "folder", "Move");
  move.on_click(cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window& window, Cx& cx) {
    self.open_picker(self.selection, window, cx);
  }));
  auto copy = plain("bulk-copy", "copy", "Copy");
  copy.on_click(run_action<core::CopyItems>());
  auto fav = plain("bulk-fav", "heart", "Favourite");
  fav.on_click(run_action<core::ToggleFavourite>());

  Element trash;
  if (route.is<views::Route::Trash>()) {
    trash = plain("bulk-trash", "arrow-up-right", "Restore");
  } else {
    const bool hot = button_hover == "bulk-trash";
    const kit::Hsla ink = t.color(hot ? palette::kTextOnDanger : palette::kDanger);
    trash = div()
                .id("bulk-trash")
                .h(kButtonHeight)
                .p_x(kButtonPadX)
                .gap(kButtonGap)
                .rounded(kButtonRadius)
                .flex_row()
                .items_center()
                .cursor_pointer()
                .text_size(kButtonText)
                .font_weight(kButtonWeight)
                .text_color(ink)
                .when(hot, [&](Element& e) { e.bg(t.color(palette::kDangerFill)); })
                .child(icons::icon("trash-bin-minimalistic", kButtonIcon).text_color(ink))
                .child("Delete");
    trash = widgets::hover_fill_with(std::move(trash), t.color(palette::kDangerFill));
    trash = track_button_hover(std::move(trash), "bulk-trash", cx);
  }
  trash.on_click(run_action<core::Delete>());

  auto clear = widgets::hover_wash(
      div()
          .id("bulk-clear")
          .size(kButtonHeight)
          .rounded(kButtonRadius)
          .flex_row()
          .items_center()
          .justify_center()
          .cursor_pointer()
          .on_click(run_action<core::DeselectAll>())
          .child(icons::icon("close", kCloseIcon).text_color(t.color(palette::kGreyText))),
      t, kHoverAlpha);

  auto pill = widgets::floating_surface(div(), t)
                  .id("bulk-bar")
                  .h(kPillHeight)
                  .pl(kPillPadLeft)
                  .pr(kPillPadRight)
                  .gap(kPillGap)
                  .rounded(kPillRadius)
                  .flex_row()
                  .items_center()
                  .occlude()
                  .child(div()
                             .id("bulk-count")
                             .text_size(kLabelSize)
                             .font_weight(kLabelWeight)
                             .text_color(t.color(palette::kStrongText))
                             .pr(kLabelPadRight)
                             .whitespace_nowrap()
                             .child(core::count_text(selection.size()) + " selected"))
                  .child(std::move(move))
                  .child(std::move(copy))
                  .child(std::move(fav))
                  .child(std::move(trash))
                  .child(std::move(clear));
  return div().absolute().left(0).right(0).bottom(kBottom).flex_row().justify_center().child(
      std::move(pill));
}

}  // namespace shell
