// The notice pill near the top of the content card: the model's busy notice with its pulsing dot,
// else the window's toast with its Undo button; it drops into place when shown and rises away
// when leaving. A notice longer than the card is wide wraps onto more lines inside it.
#include <cmath>
#include <numbers>
#include <string>

#include "kit/animation.h"
#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/shell/shell.h"
#include "ui/shell/shell_layout.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/widgets.h"

namespace shell {

namespace {

using kit::div;
using kit::Element;

// Draws the notice pill from a ShownNotice and the toast phase held by the window. The pill holds
// an optional busy dot, the text and an optional Undo button, and sits in a full-width layer that
// centres it and carries the enter and leave motion. The layer only draws the phase; the timers in
// toast move it on, and the Undo click goes to undo_from_toast.
constexpr float kTop = 72;
// One line high, rounded as a pill; a notice of more lines grows with these above and below.
constexpr float kPillHeight = 36;
// Half of the one-line height, 18, so a one-line pill has round ends while a taller one keeps the
// same corners.
constexpr float kPillRadius = kPillHeight / 2;
constexpr float kPadY = 8;
constexpr float kPadX = 14;
constexpr float kPadRightWithUndo = 5;
constexpr float kGap = 10;
constexpr float kTextSize = 13;
constexpr float kDot = 8;
constexpr double kDotPeriodMs = 900;
// The dot's lowest opacity; with the swing added it peaks at 0.35 + 0.65 = 1.
constexpr float kDotRest = 0.35f;
constexpr float kDotSwing = 0.65f;
constexpr float kUndoHeight = 26;
constexpr float kUndoPadX = 11;
constexpr float kUndoRadius = 7;
constexpr float kUndoAlpha = 0.12f;
constexpr float kUndoHoverAlpha = 0.20f;
constexpr int kUndoWeight = 600;
constexpr float kDrop = 8;
constexpr double kInMs = 180;
constexpr double kOutMs = 140;

}  // namespace

Element Shell::render_notice(const ShownNotice& notice, const theme::Theme& t, Cx& cx) {
  // A busy notice is never drawn as leaving, even if a toast hidden behind it is in that phase.
  const bool leaving = !notice.busy && notices.toast_phase == ToastPhase::Leaving;
  auto pill = widgets::floating_surface(div(), t)
                  .id("toast")
                  .min_w(0)
                  .min_h(kPillHeight)
                  .p_y(kPadY)
                  .pl(kPadX)
                  .pr(notice.undo ? kPadRightWithUndo : kPadX)
                  .rounded(kPillRadius)
                  .flex_row()
                  .items_center()
                  .gap(kGap)
                  .text_size(kTextSize)
                  .text_color(t.color(palette::kStrongText))
                  .occlude();
  if (notice.busy) {
    auto dot = div()
                   .id("busy-dot")
                   .size(kDot)
                   .flex_none()
                   .rounded_full()
                   .bg(t.color(palette::kAccent))
                   .opacity(kDotRest);
    // Without animations the dot stays at its resting opacity.
    if (animations_on()) {
      dot.with_animation("busy-pulse",
                         {kit::milliseconds(kDotPeriodMs), kit::linear, kit::Playback::Repeat},
                         [](Element& e, float p) {
                           // Half a sine wave: 0.35 at p = 0, 1 at p = 0.5 and 0.35 again at p =
                           // 1, so the repeat has no jump.
                           e.opacity(kDotRest +
                                     kDotSwing * static_cast<float>(std::sin(std::numbers::pi * p)));
                         });
    }
    pill.child(std::move(dot));
  }
  // The zero minimum width lets the text shrink below its natural width and wrap, instead of
  // pushing the pill past the card's sides.
  pill.child(div().id("toast-text").min_w(0).child(notice.text));
  if (notice.undo) {
    auto undo = div()
                    .id("toast-undo")
                    .flex_none()
                    .h(kUndoHeight)
                    .p_x(kUndoPadX)
                    .rounded(kUndoRadius)
                    .bg(t.color(palette::kInk).with_alpha(kUndoAlpha))
                    .flex_row()
                    .items_center()
                    .cursor_pointer()
                    .font_weight(kUndoWeight)
                    .on_click(cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window&,
                                             Cx& cx) { self.undo_from_toast(cx); }))
                    .child("Undo");
    undo = widgets::hover_wash(std::move(undo), t, kUndoHoverAlpha);
    pill.child(widgets::press_sink_ink(std::move(undo), t));
  }

  auto layer = div()
                   .id(leaving ? "toast-layer-out" : "toast-layer-in")
                   .absolute()
                   .top(kTop)
                   .left(0)
                   .right(0)
                   .p_x(kFloatingSideRoom)
                   .flex_row()
                   .justify_center()
                   .child(std::move(pill));
  // Without animations the layer takes the end state directly: fully shown in place, or invisible
  // and 8 pixels higher.
  if (!animations_on()) {
    layer.opacity(leaving ? 0 : 1).mt(leaving ? -kDrop : 0);
  } else if (leaving) {
    // The generation in the name gives each toast its own animation, so a later one does not take
    // over a finished run. Halfway through the eased progress, at p = 0.5, the layer is at opacity
    // 0.5 and 4 pixels up.
    layer.with_animation("toast-out-" + std::to_string(notices.toast_gen),
                         {kit::milliseconds(kOutMs), kit::ease_out_quint, kit::Playback::Once},
                         [](Element& e, float p) { e.opacity(1 - p).mt(-kDrop * p); });
  } else {
    // Busy notices share the fixed name with 0, so a changed status text does not replay the
    // entrance, while each new toast does. The margin runs from -8 at p = 0 to 0 at p = 1.
    layer.with_animation("toast-in-" + std::to_string(notice.busy ? 0 : notices.toast_gen),
                         {kit::milliseconds(kInMs), kit::ease_out_quint, kit::Playback::Once},
                         [](Element& e, float p) { e.opacity(p).mt(-kDrop * (1 - p)); });
  }
  return layer;
}

}  // namespace shell
