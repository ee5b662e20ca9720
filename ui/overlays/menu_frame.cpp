#include "ui/overlays/menu_frame.h"

#include <algorithm>
#include <utility>

#include "kit/animation.h"
#include "ui/shell/palette.h"
#include "ui/shell/shell.h"
#include "ui/widgets/widgets.h"

namespace overlays {

using kit::Element;

Element menu_list(const theme::Theme& theme, std::vector<Element> elements) {
  return kit::div()
      .flex_col()
      .w(kMenuWidth)
      .gap(kMenuGap)
      .p(kMenuPadding)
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

Element menu_frame(const shell::Shell& shell, const theme::Theme& theme,
                   std::vector<Element> elements, float right) {
  Element box =
      menu_list(theme, std::move(elements)).id("menu-box").absolute().top(kMenuTop).right(right);
  if (!shell.animations_on()) return box;
  box.with_animation("menu-in", {kit::milliseconds(kMenuInMs), kit::linear, kit::Playback::Once},
                     [](Element& e, float t) { e.opacity(t).mt(-kMenuInDrop * (1 - t)); });
  return box;
}

Element menu_separator(const theme::Theme& theme) {
  return kit::div()
      .flex_none()
      .h(kSeparatorHeight)
      .m_y(kSeparatorMargin)
      .bg(theme.color(palette::kFaintInk));
}

float context_menu_height(size_t count) {
  return kMenuRowStride * static_cast<float>(count) + kMenuChrome;
}

kit::Point context_menu_origin(kit::Point at, kit::Size window, size_t count) {
  const float height = context_menu_height(count);
  const float top = std::max(std::min(at.y, window.height - height - kMenuBottomGap), kMenuEdge);
  const float left = std::max(std::min(at.x, window.width - kMenuRightReserve), kMenuEdge);
  return {left, top};
}

}  // namespace overlays
