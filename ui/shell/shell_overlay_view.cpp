// The overlay slot drawn over the whole window, until the menus and sheets of their own arrive: a
// scrim that closes the overlay when pressed, and a plain box where the overlay shows (the
// settings sheet centred, a context menu at its pointer, a header menu under its button).
#include <algorithm>
#include <string>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/overlays/settings/settings_sheet.h"
#include "ui/shell/palette.h"
#include "ui/shell/shell.h"
#include "ui/widgets/widgets.h"

namespace shell {

namespace {

using kit::div;
using kit::Element;

constexpr float kSheetWidth = 780;
constexpr float kSheetMargin = 90;
constexpr float kSheetMinHeight = 420;
constexpr float kSheetMaxHeight = 620;
constexpr float kSheetRadius = 16;
constexpr float kSheetPad = 24;
constexpr float kSheetTitle = 17;
constexpr int kSheetTitleWeight = 600;
constexpr float kMenuTitle = 13;
constexpr float kMenuWidth = 220;
constexpr float kMenuHeight = 180;
constexpr float kMenuRadius = 10;
constexpr float kMenuPad = 12;
constexpr float kMenuTop = 52;
constexpr float kPlusMenuRight = 114;
constexpr float kMoreMenuRight = 46;

// The word the placeholder box shows for an overlay.
std::string overlay_title(const Overlay& overlay) {
  if (const auto* settings = overlay.get<Overlay::Settings>()) {
    return "Settings · " + std::string(settings_page_name(settings->page));
  }
  if (overlay.is<Overlay::MoreMenu>()) return "More";
  if (overlay.is<Overlay::PlusMenu>()) return "Add";
  if (overlay.is<Overlay::Shortcuts>()) return "Keyboard Shortcuts";
  if (overlay.is<Overlay::Launcher>()) return "Launcher";
  if (overlay.is<Overlay::Picker>()) return "Move to Collection";
  if (const auto* menu = overlay.get<Overlay::ContextMenu>()) {
    return std::holds_alternative<MenuTarget::Collection>(menu->target.value) ? "Collection"
                                                                               : "Items";
  }
  return "Picture Text";
}

}  // namespace

Element Shell::render_overlay(kit::Window& window, Cx& cx) {
  if (overlay.is_none()) return div();
  if (const auto* sheet = overlay.get<Overlay::Settings>()) {
    const kit::Size window_size = window.viewport_size();
    return overlays::settings_sheet(*this, sheet->page, window, window_size.width,
                                    window_size.height, cx);
  }
  const theme::Theme& t = current_theme(cx.app());
  const kit::Size size = window.viewport_size();
  const bool settings = overlay.is<Overlay::Settings>();

  auto box = div()
                 .id(settings ? "settings-sheet" : "overlay-box")
                 .absolute()
                 .flex_col()
                 .p(settings ? kSheetPad : kMenuPad)
                 .rounded(settings ? kSheetRadius : kMenuRadius)
                 .bg(t.color(palette::kMenuSurface))
                 .border(1)
                 .border_color(t.color(palette::kFloatingHairline))
                 .shadow(widgets::float_shadow(t.color(palette::kShadow)))
                 .text_color(t.color(palette::kStrongText))
                 .occlude()
                 .on_click([](const kit::ClickEvent&, kit::Window& window, kit::App&) {
                   window.stop_propagation();
                 })
                 .child(div()
                            .font_weight(kSheetTitleWeight)
                            .text_size(settings ? kSheetTitle : kMenuTitle)
                            .child(overlay_title(overlay)));
  if (overlay.is<Overlay::Launcher>() && launcher) box.child(kit::view(*launcher));
  if (overlay.is<Overlay::Picker>() && picker) box.child(kit::view(picker->input));
  if (settings) {
    const float height = std::clamp(size.height - kSheetMargin, kSheetMinHeight, kSheetMaxHeight);
    box.w(kSheetWidth).h(height).left((size.width - kSheetWidth) / 2).top((size.height - height) / 2);
  } else if (const auto* menu = overlay.get<Overlay::ContextMenu>()) {
    const float x = std::clamp(menu->at.x, 0.0f, std::max(size.width - kMenuWidth, 0.0f));
    const float y = std::clamp(menu->at.y, 0.0f, std::max(size.height - kMenuHeight, 0.0f));
    box.id(std::holds_alternative<MenuTarget::Collection>(menu->target.value) ? "collection-menu"
                                                                              : "item-menu")
        .w(kMenuWidth)
        .h(kMenuHeight)
        .left(x)
        .top(y);
  } else if (overlay.is<Overlay::PlusMenu>() || overlay.is<Overlay::MoreMenu>()) {
    box.w(kMenuWidth)
        .h(kMenuHeight)
        .top(kMenuTop)
        .right(overlay.is<Overlay::PlusMenu>() ? kPlusMenuRight : kMoreMenuRight);
  } else {
    box.w(kSheetWidth / 2).h(kMenuHeight).left((size.width - kSheetWidth / 2) / 2).top(size.height / 4);
  }

  return div()
      .id(settings ? "settings-scrim" : "scrim")
      .absolute()
      .inset(0)
      .bg(t.color(palette::kShadow))
      .on_click(cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window& window, Cx& cx) {
        self.close_overlay(window, cx);
      }))
      .child(std::move(box));
}

}  // namespace shell
