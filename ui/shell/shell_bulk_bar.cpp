// The bulk bar: a floating pill at the foot of the content card while two or more items are
// selected and no preview is open, with Move, Copy, Favourite, Delete (Restore in the Trash) and
// a close button. A card too narrow for the labelled buttons gets them as icons alone, and the
// narrowest cards (a small window with both panels shown) the count above the icons.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/actions.h"
#include "ui/core/count_text.h"
#include "ui/core/palette.h"
#include "ui/shell/shell.h"
#include "ui/shell/shell_layout.h"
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
// The four buttons and the close button.
constexpr size_t kButtons = 5;

// How the bar is laid out, widest first: as drawn in a card with room for it; its buttons as
// icons alone; the count above a row of those icons.
enum class BulkForm { Labelled, Icons, Stacked };

// The width of one line of text at `size` and `weight`.
float text_width(kit::TextSystem& text, const std::string& line, float size, int weight) {
  kit::TextStyle style;
  style.font_size = size;
  style.font_weight = weight;
  return std::ceil(text.advance(line, style));
}

// The widest form whose pill fits in `room`, given the count's label and the four buttons'
// labels; the stacked one when none does.
BulkForm bulk_form(float room, const std::string& count, const std::array<std::string, 4>& labels,
                   kit::TextSystem& text) {
  const float edges = 2 * widgets::kFloatingBorder + kPillPadLeft + kPillPadRight;
  const float gaps = kPillGap * static_cast<float>(kButtons);
  const float label = text_width(text, count, kLabelSize, kLabelWeight) + kLabelPadRight;
  float labelled = edges + gaps + label + kButtonHeight;
  for (const std::string& l : labels) {
    labelled += 2 * kButtonPadX + kButtonIcon + kButtonGap +
                text_width(text, l, kButtonText, kButtonWeight);
  }
  if (labelled <= room) return BulkForm::Labelled;
  const float icons = edges + gaps + label + kButtonHeight * static_cast<float>(kButtons);
  return icons <= room ? BulkForm::Icons : BulkForm::Stacked;
}

template <class A>
kit::Handler<kit::ClickEvent> run_action() {
  return
      [](const kit::ClickEvent&, kit::Window& window, kit::App&) { window.dispatch_action(A{}); };
}

}  // namespace

Element Shell::render_bulk_bar(const theme::Theme& t, Cx& cx) {
  const bool restore = route.is<views::Route::Trash>();
  const std::string count = core::count_text(selection.size()) + " selected";
  const std::array<std::string, 4> labels = {"Move", "Copy", "Favourite",
                                             restore ? "Restore" : "Delete"};
  const BulkForm form =
      bulk_form(workspace_width - 2 * kFloatingSideRoom, count, labels, cx.app().text_system());
  const bool labelled = form == BulkForm::Labelled;
  // A button's box: its label beside its icon, or the icon alone in a square.
  const auto box = [&](std::string id, std::string_view icon, const std::string& label,
                       kit::Hsla ink) {
    auto button = div()
                      .id(std::move(id))
                      .h(kButtonHeight)
                      .rounded(kButtonRadius)
                      .flex_row()
                      .items_center()
                      .cursor_pointer()
                      .text_size(kButtonText)
                      .font_weight(kButtonWeight)
                      .child(icons::icon(icon, kButtonIcon).text_color(ink));
    if (labelled) {
      button.p_x(kButtonPadX).gap(kButtonGap).child(label);
    } else {
      button.w(kButtonHeight).justify_center();
    }
    return button;
  };
  const auto plain = [&](std::string id, std::string_view icon, const std::string& label) {
    auto button = box(std::move(id), icon, label, t.color(palette::kGreyText))
                      .text_color(t.color(palette::kStrongText));
    button = widgets::hover_wash(std::move(button), t, kHoverAlpha);
    return widgets::press_sink_with(std::move(button),
                                    t.color(palette::kInk).with_alpha(kPressAlpha));
  };

  auto move = plain("bulk-move", "folder", labels[0]);
  move.on_click(cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window& window, Cx& cx) {
    self.open_picker(self.selection, window, cx);
  }));
  auto copy = plain("bulk-copy", "copy", labels[1]);
  copy.on_click(run_action<core::CopyItems>());
  auto fav = plain("bulk-fav", "heart", labels[2]);
  fav.on_click(run_action<core::ToggleFavourite>());

  Element trash;
  if (restore) {
    trash = plain("bulk-trash", "arrow-up-right", labels[3]);
  } else {
    const bool hot = button_hover == "bulk-trash";
    const kit::Hsla ink = t.color(hot ? palette::kTextOnDanger : palette::kDanger);
    trash = box("bulk-trash", "trash-bin-minimalistic", labels[3], ink)
                .text_color(ink)
                .when(hot, [&](Element& e) { e.bg(t.color(palette::kDangerFill)); });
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

  auto label = div()
                   .id("bulk-count")
                   .text_size(kLabelSize)
                   .font_weight(kLabelWeight)
                   .text_color(t.color(palette::kStrongText))
                   .whitespace_nowrap()
                   .child(count);
  auto pill = widgets::floating_surface(div(), t).id("bulk-bar").rounded(kPillRadius).occlude();
  if (form == BulkForm::Stacked) {
    // The count on a line of its own, centred over the buttons.
    pill.flex_col()
        .items_center()
        .p(kPillPadRight)
        .child(div().h(kButtonHeight).flex_row().items_center().child(std::move(label)))
        .child(div()
                   .flex_row()
                   .items_center()
                   .gap(kPillGap)
                   .child(std::move(move))
                   .child(std::move(copy))
                   .child(std::move(fav))
                   .child(std::move(trash))
                   .child(std::move(clear)));
  } else {
    pill.h(kPillHeight)
        .pl(kPillPadLeft)
        .pr(kPillPadRight)
        .gap(kPillGap)
        .flex_row()
        .items_center()
        .child(label.pr(kLabelPadRight))
        .child(std::move(move))
        .child(std::move(copy))
        .child(std::move(fav))
        .child(std::move(trash))
        .child(std::move(clear));
  }
  return div().absolute().left(0).right(0).bottom(kBottom).flex_row().justify_center().child(
      std::move(pill));
}

}  // namespace shell
