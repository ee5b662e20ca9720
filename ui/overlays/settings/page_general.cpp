// The General page: the appearance and the switches of the desktop parts.
#include <string>

#include "ui/desktop/hotkeys.h"
#include "ui/overlays/settings/settings_capabilities.h"
#include "ui/overlays/settings/settings_pages.h"
#include "ui/overlays/settings/settings_rows.h"
#include "ui/overlays/settings/settings_segments.h"
#include "ui/overlays/settings/settings_switches.h"

namespace overlays {

namespace {

// The row of the tray item (the `menuBarIcon` preference), shown whether or not it can work.
constexpr std::string_view kTrayTitle = "Show in the Tray";

}  // namespace

kit::Element page_column() {
  return kit::div().flex_col();
}

kit::Element general_page(const PageInput& in) {
  const theme::Theme& t = in.theme;
  std::vector<kit::Element> rows;
  // The theme is every window's and panel's, and is not kept: each start is dark.
  rows.push_back(settings_row("Theme",
                              "Every window and panel turns dark or light until Velloran quits; "
                              "it starts dark.",
                              settings_children(t, in.frame.send), t));
  rows.push_back(settings_row("Launch at Login",
                              "Opens Velloran when you log in, so " +
                                  desktop::keys_text(desktop::kLauncherKeys) +
                                  ", the Shelf and the Drop Rail are always there.",
                              pref_switch(in, "pref-login"), t));
  if (settings_capabilities().tray) {
    rows.push_back(settings_row(kTrayTitle,
                                "The Launcher, the Shelf and a screenshot from the tray.",
                                pref_switch(in, "pref-menubar"), t));
  } else {
    rows.push_back(settings_row(kTrayTitle, kNoTray, unavailable_control(t), t));
  }
  return page_column().child(settings_section("sun", "Appearance", std::move(rows), t));
}

}  // namespace overlays
