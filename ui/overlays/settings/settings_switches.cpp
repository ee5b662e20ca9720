#include "ui/overlays/settings/settings_switches.h"

#include <string>

#include "ui/overlays/settings/settings_handlers.h"
#include "ui/overlays/settings/switch_row.h"

namespace overlays {

const SwitchPref* switch_pref(SettingsPage page, std::string_view id) {
  for (const SwitchPref& entry : kSwitchPrefs) {
    if (entry.id == id && entry.page == page) return &entry;
  }
  return nullptr;
}

kit::Element pref_switch(const PageInput& in, std::string_view id) {
  const SwitchPref* pref = switch_pref(in.page, id);
  std::string name(id);
  const bool on = pref && in.current.*(pref->field);
  const uint64_t flips = in.shell.last_switch ? in.shell.last_switch->second : 0;
  return overlays::switch_row(
      name, on, switch_animates(in.shell, name), flips, in.theme,
      in.cx.listener([name, field = pref ? pref->field : nullptr](
                         shell::Shell& self, const kit::ClickEvent&, kit::Window&,
                         shell::Shell::Cx& cx) {
        if (!field) return;
        if (name == "pref-login") {
          flip_launch_at_login(self, cx);
        } else if (name == "pref-menubar") {
          flip_menu_bar_icon(self, cx);
        } else {
          flip_switch(self, name, [field](prefs::Prefs& p) { p.*field = !(p.*field); }, cx);
        }
      }));
}

}  // namespace overlays
