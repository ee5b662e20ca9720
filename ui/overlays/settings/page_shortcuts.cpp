// The Shortcuts page: the system-wide hot keys and the in-app shortcuts; display only.
#include "ui/core/hotkey_ids.h"
#include "ui/overlays/settings/settings_pages.h"
#include "ui/overlays/settings/settings_rows.h"
#include "ui/overlays/settings/shortcut_rows.h"

namespace overlays {

kit::Element shortcuts_page(const PageInput& in) {
  const theme::Theme& t = in.theme;
  const std::vector<uint32_t> taken = core::taken_hotkeys(in.app);
  return page_column()
      .child(settings_section("globe", "Everywhere", hotkey_rows(taken, t), t))
      .child(settings_spacer())
      .child(settings_section("keyboard", "In the App", app_shortcut_rows(t), t));
}

}  // namespace overlays
