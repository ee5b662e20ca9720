/*
 * Builds the settings sheet from its frame record: a navigation column, a scrolling page and a
 * close button in one box. The overload that takes a window size lays out the box and calls the
 * other one, which reads the preferences, packs them with the theme and the page into a
 * `PageInput` and hands that to the builder of the chosen page. Nothing is kept here between
 * frames: scrolling is tracked through the frame's handle, and the flag that marks a visit to the
 * Intelligence page belongs to the caller of `note_settings_page`.
 */
#include "ui/overlays/settings/settings_sheet.h"

#include <algorithm>
#include <string>
#include <utility>

#include "kit/clock.h"
#include "ui/core/app_prefs.h"
#include "ui/core/palette.h"
#include "ui/intel/intel.h"
#include "ui/overlays/overlay_frame.h"
#include "ui/overlays/settings/settings_commands.h"
#include "ui/overlays/settings/settings_nav.h"
#include "ui/overlays/settings/settings_pages.h"
#include "ui/views/scroll_frame.h"
#include "ui/widgets/focus_ring.h"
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
  // Reached only if `page` holds a value outside the cases above; the General page is then shown,
  // and the function does not run off its end without a result.
  return general_page(in);
}

}  // namespace

// With the margin of 90, a window 600 high gives 510. One of 480 would give 390 and is held at
// 420; one of 800 would give 710 and is held at 620.
float settings_height(float window_height) {
  return std::clamp(window_height - kSettingsHeightMargin, kSettingsMinHeight,
                    kSettingsMaxHeight);
}

void note_settings_page(SettingsPage page, bool& intel_page_seen, kit::Window& window,
                        kit::App& app) {
  // Showing another page clears the flag, so the next arrival at Intelligence asks again, while
  // repeated calls during one stay ask once.
  if (page != SettingsPage::Intelligence) {
    intel_page_seen = false;
    return;
  }
  if (intel_page_seen) return;
  // Set before the handle is looked up, so a visit that finds no handle is used up too, and
  // nothing is tried again until the page is left and reached anew.
  intel_page_seen = true;
  const auto* handle = app.try_global<intel::IntelHandle>();
  if (!handle || !handle->intel) return;
  // The closure holds its own copy of the entity, so it does not depend on the `handle` pointer
  // still being valid when the deferred call runs.
  window.defer([entity = handle->intel](kit::Window&, kit::App& app) {
    entity.update(app, [](intel::Intel& i, intel::IntelContext& cx) {
      i.refresh_providers(cx);
      i.look_for_text_data(cx);
    });
  });
}

Element settings_sheet(const SettingsFrame& frame, SettingsPage page, const theme::Theme& theme,
                       kit::App& app) {
  const prefs::Prefs current = prefs::Prefs::get(core::AppPrefs(app));
  const PageInput in{frame, current, theme, app, page};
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

Element settings_sheet(const SettingsFrame& frame, SettingsPage page, kit::Size window,
                       kit::App& app) {
  const theme::Theme& theme = frame.frame.theme;
  const kit::ScrollHandle& handle = frame.scroll;
  Element scroller = div()
                         .id("settings-page")
                         .size_full()
                         .overflow_y_scroll()
                         .track_scroll(handle)
                         .p(kContentPad)
                         .child(settings_sheet(frame, page, theme, app));
  Element content =
      div()
          .id("settings-content")
          .flex_1()
          .min_w(0)
          .h_full()
          .bg(theme.color(palette::kSheetSurface))
          .child(scroll::scroll_frame("settings", handle, false, theme, std::move(scroller)));
  // Placed absolutely against the relative sheet box, so it takes no width from the row of
  // navigation and content.
  Element close = div()
                      .absolute()
                      .top(kCloseInset)
                      .right(kCloseInset)
                      .child(widgets::focusable(
                          widgets::icon_button("settings-close", "close", theme,
                                               settings_click(frame.send, CloseSettings{})),
                          "settings-close", theme));
  return sheet_chrome(div()
                          .id("settings-sheet")
                          .relative()
                          .flex_row()
                          .flex_none()
                          .w(sheet_width(kSettingsWidth, window.width))
                          .h(settings_height(window.height))
                          .text_color(theme.color(palette::kStrongText))
                          .child(settings_nav_column(page, theme, frame.send))
                          .child(std::move(content))
                          .child(std::move(close)),
                      theme);
}

}  // namespace overlays
