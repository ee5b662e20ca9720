#include "ui/overlays/settings/settings_sheet.h"

#include <algorithm>
#include <string>
#include <utility>

#include "kit/clock.h"
#include "ui/core/app_prefs.h"
#include "ui/core/palette.h"
#include "ui/intel/intel.h"
#include "ui/overlays/overlay_frame.h"
#include "ui/overlays/settings/settings_nav.h"
#include "ui/overlays/settings/settings_pages.h"
#include "ui/views/scroll_frame.h"
#include "ui/widgets/icon_button.h"

namespace overlays {

namespace {

using kit::div;
using kit::Element;

constexpr float kContentPad = 30;
constexpr float kTitleSize = 32;
constexpr int kTitleWeight = 700;
constexpr float kTitleGap = 22;
// The close button sits 16 from the top and right edges.
constexpr float kCloseInset = 16;

Element page_body(const PageInput& in, SettingsPage page) {
  switch (page) {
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

// Reaching the Intelligence page from another page asks for the providers' statuses once, after
// this frame.
void note_intelligence_page(shell::Shell& shell, SettingsPage page, kit::Window& window,
                            kit::App& app) {
  if (page != SettingsPage::Intelligence) {
    shell.intel_page_seen = false;
    return;
  }
  if (shell.intel_page_seen) return;
  shell.intel_page_seen = true;
  const auto* handle = app.try_global<intel::IntelHandle>();
  if (!handle || !handle->intel) return;
  window.defer([entity = handle->intel](kit::Window&, kit::App& app) {
    entity.update(app, [](intel::Intel& i, intel::IntelContext& cx) { i.refresh_providers(cx); });
  });
}

}  // namespace

float settings_height(float window_height) {
  return std::clamp(window_height - kSettingsHeightMargin, kSettingsMinHeight,
                    kSettingsMaxHeight);
}

Element settings_sheet(shell::Shell& shell, SettingsPage page, const theme::Theme& theme,
                       shell::Shell::Cx& cx) {
  const prefs::Prefs current = prefs::Prefs::get(core::AppPrefs(cx.app()));
  const PageInput in{shell, current, theme, cx, page};
  return div()
      .flex_col()
      .child(div()
                 .id("settings-title")
                 .pb(kTitleGap)
                 .text_size(kTitleSize)
                 .font_weight(kTitleWeight)
                 .text_color(theme.color(palette::kStrongText))
                 .child(std::string(settings_page_name(page))))
      .child(page_body(in, page));
}

// The centring layer places the box; the window's width needs no reading here.
Element settings_sheet(shell::Shell& shell, SettingsPage page, kit::Window& window,
                       float /*window_width*/, float window_height, shell::Shell::Cx& cx) {
  const theme::Theme& theme = widgets::current_theme(cx.app());
  note_intelligence_page(shell, page, window, cx.app());

  const kit::ScrollHandle& handle = shell.scroll_handles.settings;
  Element scroller = div()
                         .id("settings-page")
                         .size_full()
                         .overflow_y_scroll()
                         .track_scroll(handle)
                         .p(kContentPad)
                         .child(settings_sheet(shell, page, theme, cx));
  Element content =
      div()
          .id("settings-content")
          .flex_1()
          .min_w(0)
          .h_full()
          .bg(theme.color(palette::kSheetSurface))
          .child(scroll::scroll_frame("settings", handle, false, theme, std::move(scroller)));
  Element close =
      div()
          .absolute()
          .top(kCloseInset)
          .right(kCloseInset)
          .child(widgets::icon_button("settings-close", "close", theme, dismiss_on_click(shell.overlay_send(cx))));
  Element box = sheet_chrome(div()
                                 .id("settings-sheet")
                                 .relative()
                                 .flex_row()
                                 .flex_none()
                                 .w(kSettingsWidth)
                                 .h(settings_height(window_height))
                                 .text_color(theme.color(palette::kStrongText))
                                 .child(settings_nav_column(page, theme, cx))
                                 .child(std::move(content))
                                 .child(std::move(close)),
                             theme);
  return sheet_layer("settings-overlay", shell.frame(cx.app()), "settings-scrim", std::move(box),
                     kSettingsIn, shell.overlay_send(cx));
}

}  // namespace overlays
