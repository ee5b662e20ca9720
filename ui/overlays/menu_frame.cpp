/*
 * Supplies one styled box for two kinds of placement. `menu_list` returns it unplaced, for the
 * caller to position, while `menu_frame` anchors it under the header and adds the entry animation.
 * Both go through `menu_box`, so the look and the handling of presses stay the same.
 */
#include "ui/overlays/menu_frame.h"

#include <utility>

#include "kit/animation.h"
#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/widgets/widgets.h"

namespace overlays {

using kit::Element;

namespace {

// The box without its width.
Element menu_box(const theme::Theme& theme, std::vector<Element> elements) {
  // The scrim behind a menu closes it on a left or right press. Stopping both presses here keeps a
  // press on a row, a separator or the padding from closing the menu before the row's click can
  // arrive.
  return kit::div()
      .flex_col()
      .gap(kMenuGap)
      .p(kMenuBoxPadding)
      .rounded(kMenuRadius)
      .bg(theme.color(palette::kMenuSurface))
      .border(1)
      .border_color(theme.color(palette::kFaintInk))
      .shadow(widgets::float_shadow(theme.color(palette::kShadow)))
      .occlude()
      .on_mouse_down(kit::MouseButton::Left, [](const kit::MouseDownEvent&, kit::Window& window,
                                                kit::App&) { window.stop_propagation(); })
      .on_mouse_down(kit::MouseButton::Right, [](const kit::MouseDownEvent&, kit::Window& window,
                                                 kit::App&) { window.stop_propagation(); })
      .on_click(
          [](const kit::ClickEvent&, kit::Window& window, kit::App&) { window.stop_propagation(); })
      .children(std::move(elements));
}

}  // namespace

Element menu_list(const theme::Theme& theme, std::vector<Element> elements) {
  return menu_box(theme, std::move(elements)).min_w(kMenuWidth);
}

Element menu_frame(const core::Frame& frame, std::vector<Element> elements, float right) {
  // The header menus' key caps can be long ("Ctrl+Shift+Backspace" beside "Empty the
  // Trash…"): the box widens to keep every label whole, growing leftwards from its anchor.
  Element box = menu_box(frame.theme, std::move(elements))
                    .id("menu-box")
                    .min_w(kMenuWidth)
                    .absolute()
                    .top(kMenuTop)
                    .right(right);
  // Without animations the box is returned at its final place and full opacity.
  if (!frame.animations_on) return box;
  // At t = 0 the box is transparent and 4 px too high, at t = 0.5 half opaque and 2 px too high,
  // at t = 1 in place. The offset is a margin, so `top` keeps its value.
  box.with_animation("menu-in", {kit::milliseconds(kMenuInMs), kit::linear, kit::Playback::Once},
                     [](Element& e, float t) { e.opacity(t).mt(-kMenuInDrop * (1 - t)); });
  return box;
}

// Takes 11 px of the column, 1 for the bar and 5 on either side, before the box's own gaps.
// `flex_none` keeps the thin bar from being squeezed away.
Element menu_separator(const theme::Theme& theme) {
  return kit::div()
      .flex_none()
      .h(kSeparatorHeight)
      .m_y(kSeparatorMargin)
      .bg(theme.color(palette::kFaintInk));
}

}  // namespace overlays
