/*
 * Supplies the parts that overlays share: the backdrop that closes them, the appear motions, the
 * box chrome and the placing arithmetic. `sheet_layer` joins most of them, laying the scrim down
 * first and the moving box over it. Listeners hold their own copy of `Send`, and nothing is kept
 * here between renders. With animations off, motion and fade are left out and elements come back
 * in their resting look.
 */
#include "ui/overlays/overlay_frame.h"

#include <algorithm>
#include <utility>

#include "kit/animation.h"
#include "ui/core/palette.h"
#include "ui/widgets/widgets.h"

namespace overlays {

namespace {

// The dimming scrim behind sheets; not among the window chrome's named roles.

}  // namespace

kit::Element appear(kit::Element element, const core::Frame& frame, const Appear& motion) {
  if (!frame.animations_on) return element;
  const kit::Animation animation{kit::milliseconds(motion.duration_ms), kit::linear,
                                 kit::Playback::Once};
  // `motion` is captured by value because the callback runs after this function has returned.
  return element.with_animation(motion.id, animation, [motion](kit::Element& e, float t) {
    e.opacity(t);
    // The margin shrinks to 0 as t reaches 1: an offset of -4 gives -4 at the start, -2 at t = 0.5
    // and 0 at the end.
    const float margin = motion.offset * (1 - t);
    if (motion.from_side) {
      e.ml(margin);
    } else {
      e.mt(margin);
    }
  });
}

kit::Handler<kit::ClickEvent> dismiss_on_click(const Send& send) {
  return click_sends(send, CloseOverlay{});
}

kit::Element plain_scrim(bool dim, const theme::Theme& theme, const Send& send) {
  // One listener serves both buttons and sends on the press, without waiting for the release.
  auto close = [send](const kit::MouseDownEvent&, kit::Window& window, kit::App& app) {
    send(CloseOverlay{}, window, app);
  };
  auto scrim = kit::div()
                   .id("scrim")
                   .absolute()
                   .inset(0)
                   .occlude()
                   .on_mouse_down(kit::MouseButton::Left, close)
                   .on_mouse_down(kit::MouseButton::Right, close);
  if (dim) scrim.bg(theme.color(palette::kScrim));
  return scrim;
}

kit::Element scrim(const core::Frame& frame, std::string animation_id, const Send& send) {
  auto scrim = plain_scrim(true, frame.theme, send);
  if (!frame.animations_on) return scrim;
  return scrim.with_animation(
      std::move(animation_id),
      kit::Animation{kit::milliseconds(kScrimFadeMs), kit::linear, kit::Playback::Once},
      [](kit::Element& e, float t) { e.opacity(t); });
}

kit::Element sheet_chrome(kit::Element box, const theme::Theme& theme) {
  return box.rounded(kSheetRadius)
      .bg(theme.color(palette::kMenuSurface))
      .border(1)
      .border_color(theme.color(palette::kFaintInk))
      .overflow_hidden()
      .shadow(widgets::float_shadow(theme.color(palette::kShadow)))
      .occlude();
}

float sheet_width(float own_width, float window_width) {
  // An own width of 420 in a window of 400 gives 360; a window of 30 would give -10, which the
  // outer `max` raises to 0.
  return std::max(std::min(own_width, window_width - kSheetSideRoom), 0.0f);
}

kit::Element centring_layer() {
  return kit::div().absolute().inset(0).flex().items_center().justify_center();
}

kit::Element sheet_layer(std::string layer_id, const core::Frame& frame,
                         std::string scrim_animation, kit::Element box, const Appear& motion,
                         const Send& send) {
  return kit::div()
      .id(std::move(layer_id))
      .absolute()
      .inset(0)
      .child(scrim(frame, std::move(scrim_animation), send))
      .child(centring_layer().child(appear(std::move(box), frame, motion)));
}

float context_menu_height(size_t elements) {
  return kMenuElementHeight * static_cast<float>(elements) + kMenuPadding;
}

kit::Point context_menu_origin(kit::Point at, kit::Size window, size_t elements) {
  const float height = context_menu_height(elements);
  // The `max` is applied last, so the left and top edges win when the window is too small for both
  // limits. For three elements (31 * 3 + 12 = 105 high) in a window of 1000 by 600, a press at
  // (900, 580) opens the menu at (716, 487); a window 280 wide gives -4 for x, raised to 4.
  return {std::max(std::min(at.x, window.width - kMenuRightRoom), kMenuEdge),
          std::max(std::min(at.y, window.height - height - kMenuFarEdge), kMenuEdge)};
}

}  // namespace overlays
