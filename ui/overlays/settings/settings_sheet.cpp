#include "ui/overlays/settings/settings_sheet.h"

#include <algorithm>
#include <string>
#include <utility>

#include "kit/animation.h"
#include "kit/clock.h"
#include "ui/core/lib_start.h"
#include "ui/intel/intel.h"
#include "ui/overlays/settings/settings_nav.h"
#include "ui/overlays/settings/settings_pages.h"
#include "ui/shell/hover.h"
#include "ui/shell/palette.h"
#include "ui/views/scroll_frame.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/widgets.h"

namespace overlays {

namespace {

using kit::div;
using kit::Element;
using shell::SettingsPage;

// Theme colours the sheet alone uses: the dimming scrim and the content area.
constexpr int kScrimColour = 25;
constexpr int kContentColour = 23;

constexpr float kSheetRadius = 16;
constexpr float kContentPad = 30;
constexpr float kTitleSize = 32;
constexpr int kTitleWeight = 700;
constexpr float kTitleGap = 22;
// The close button: 28 × 28 at 16 from the top and right edges.
constexpr float kCloseInset = 16;
constexpr float kCloseSide = 28;
constexpr float kCloseRadius = 7;
constexpr float kCloseIcon = 14;
constexpr float kClosePressedAlpha = 0.16f;

Element page_body(const PageInput& in, uint8_t page) {
  switch (static_cast<SettingsPage>(page)) {
    case SettingsPage::General:
      return general_page(in);
    case SettingsPage::Browser:
      return browser_page(in);
    case SettingsPage::CollectFind:
      return collect_find_page(in);
    case SettingsPage::Shortcuts:
      return shortcuts_page(in);
    case SettingsPage::Intelligence:
      return intelligence_page(in);
    case SettingsPage::Library:
      return library_page(in);
    case SettingsPage::Support:
      return support_page(in);
    case SettingsPage::About:
      return about_page(in);
  }
  return general_page(in);
}

void close(shell::Shell& self, kit::Window& window, shell::Shell::Cx& cx) {
  self.close_overlay(window, cx);
}

Element scrim(bool animate, const theme::Theme& theme, shell::Shell::Cx& cx) {
  auto on_press = cx.listener([](shell::Shell& self, const kit::MouseDownEvent&,
                                 kit::Window& window, shell::Shell::Cx& cx) {
    close(self, window, cx);
  });
  Element e = div()
                  .id("settings-scrim")
                  .absolute()
                  .inset(0)
                  .bg(theme.color(kScrimColour))
                  .on_mouse_down(kit::MouseButton::Left, on_press)
                  .on_mouse_down(kit::MouseButton::Right, on_press);
  if (animate) {
    e.with_animation("settings-scrim",
                     {kit::milliseconds(kSettingsScrimInMs), kit::linear, kit::Playback::Once},
                     [](Element& el, float t) { el.opacity(t); });
  }
  return e;
}

Element close_button(const theme::Theme& theme, shell::Shell::Cx& cx) {
  Element button =
      div()
          .id("settings-close")
          .absolute()
          .top(kCloseInset)
          .right(kCloseInset)
          .flex_row()
          .items_center()
          .justify_center()
          .flex_none()
          .size(kCloseSide)
          .rounded(kCloseRadius)
          .border(1)
          .border_color(theme.color(palette::kHairline))
          .bg(theme.color(palette::kFaintWash))
          .text_color(theme.color(palette::kGreyText))
          .cursor_pointer()
          .child(icons::icon("close", kCloseIcon))
          .on_click(cx.listener([](shell::Shell& self, const kit::ClickEvent&,
                                   kit::Window& window, shell::Shell::Cx& cx) {
            close(self, window, cx);
          }));
  button = shell::hover_fill(std::move(button), theme, palette::kFaintInkWash);
  return shell::press_fill_with(std::move(button),
                                theme.color(palette::kInk).with_alpha(kClosePressedAlpha));
}

// Kept by the window for as long as the sheet is drawn in every frame.
struct SheetShown {
  bool seen = false;
};

// Opening the sheet (it was not drawn in the last frame, or the slot held another kind of
// overlay) starts its page at the top; later frames keep the place.
void reset_scroll_on_opening(shell::Shell& shell, kit::Window& window) {
  const auto shown = window.element_state<SheetShown>("settings-sheet#shown");
  const size_t kind = shell.overlay.kind();
  const bool opening = !shown->seen || shell.overlay_seen != kind;
  shown->seen = true;
  shell.overlay_seen = kind;
  if (opening) shell.scroll_handles.settings.set_offset({0, 0});
}

// Reaching the Intelligence page from another page asks for the providers' statuses once, after
// this frame.
void note_intelligence_page(shell::Shell& shell, uint8_t page, kit::Window& window,
                            kit::App& app) {
  if (page != static_cast<uint8_t>(SettingsPage::Intelligence)) {
    shell.intel_page_seen = false;
    return;
  }
  if (shell.intel_page_seen) return;
  shell.intel_page_seen = true;
  const auto* handle = app.try_global<intel::IntelHandle>();
  if (!handle) return;
  window.defer([entity = handle->intel](kit::Window&, kit::App& app) {
    entity.update(app, [](intel::Intel& i, intel::IntelContext& cx) { i.refresh_providers(cx); });
  });
}

}  // namespace

float settings_height(float window_height) {
  return std::clamp(window_height - kSettingsHeightMargin, kSettingsMinHeight,
                    kSettingsMaxHeight);
}

Element settings_sheet(shell::Shell& shell, uint8_t page, const theme::Theme& theme,
                       shell::Shell::Cx& cx) {
  const prefs::Prefs current = prefs::Prefs::get(lib::AppPrefs(cx.app()));
  const PageInput in{shell, current, theme, cx};
  return div()
      .flex_col()
      .child(div()
                 .id("settings-title")
                 .pb(kTitleGap)
                 .text_size(kTitleSize)
                 .font_weight(kTitleWeight)
                 .text_color(theme.color(palette::kStrongText))
                 .child(std::string(shell::settings_page_name(page))))
      .child(page_body(in, page));
}

// The centring layer places the box; the window's width needs no reading here.
Element settings_sheet(shell::Shell& shell, uint8_t page, kit::Window& window,
                       float /*window_width*/, float window_height, shell::Shell::Cx& cx) {
  const theme::Theme& theme = shell::current_theme(cx.app());
  reset_scroll_on_opening(shell, window);
  note_intelligence_page(shell, page, window, cx.app());
  const bool animate = shell.animations_on();

  const kit::ScrollHandle& handle = shell.scroll_handles.settings;
  Element scroller = div()
                         .id("settings-page")
                         .size_full()
                         .overflow_y_scroll()
                         .track_scroll(handle)
                         .p(kContentPad)
                         .child(settings_sheet(shell, page, theme, cx));
  Element content = div()
                        .id("settings-content")
                        .flex_1()
                        .min_w(0)
                        .h_full()
                        .bg(theme.color(kContentColour))
                        .child(scroll::scroll_frame("settings", handle, false, theme,
                                                    std::move(scroller)));
  Element box = div()
                    .id("settings-sheet")
                    .relative()
                    .flex_row()
                    .flex_none()
                    .w(kSettingsWidth)
                    .h(settings_height(window_height))
                    .rounded(kSheetRadius)
                    .bg(theme.color(palette::kMenuSurface))
                    .border(1)
                    .border_color(theme.color(palette::kFaintInk))
                    .overflow_hidden()
                    .shadow(widgets::float_shadow(theme.color(palette::kShadow)))
                    .text_color(theme.color(palette::kStrongText))
                    .occlude()
                    .child(settings_nav_column(page, theme, cx))
                    .child(std::move(content))
                    .child(close_button(theme, cx));
  if (animate) {
    box.with_animation("settings-in",
                       {kit::milliseconds(kSettingsInMs), kit::linear, kit::Playback::Once},
                       [](Element& e, float t) { e.opacity(t).mt(kSettingsInRise * (1 - t)); });
  }
  return div()
      .id("settings-overlay")
      .absolute()
      .inset(0)
      .child(scrim(animate, theme, cx))
      .child(div()
                 .absolute()
                 .inset(0)
                 .flex_row()
                 .items_center()
                 .justify_center()
                 .child(std::move(box)));
}

}  // namespace overlays
