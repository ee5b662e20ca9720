#include "ui/overlays/settings/settings_handlers.h"

#include "ui/core/app_prefs.h"

namespace overlays {

void open_settings_page(shell::Shell& shell, SettingsPage page, shell::Shell::Cx& cx) {
  shell.overlays.launcher.reset();
  shell.overlays.launcher_subscription.reset();
  shell.overlays.picker.reset();
  shell.overlays.overlay = overlays::Overlay::Settings{page};
  cx.notify();
}

void pick_appearance(shell::Shell& shell, bool dark, shell::Shell::Cx& cx) {
  const bool now_dark = !widgets::current_theme(cx.app()).is_light;
  if (now_dark == dark) return;
  shell.toggle_appearance(cx);
}

void flip_switch(shell::Shell& shell, const std::string& id, const PrefFlip& flip,
                 shell::Shell::Cx& cx) {
  const uint64_t flips = shell.last_switch ? shell.last_switch->second + 1 : 1;
  shell.last_switch = std::pair{id, flips};
  core::AppPrefs host(cx.app());
  prefs::update_prefs(host, flip);
  cx.notify();
}

void flip_launch_at_login(shell::Shell& shell, shell::Shell::Cx& cx) {
  flip_switch(shell, "pref-login", [](prefs::Prefs& p) { p.launchAtLogin = !p.launchAtLogin; },
              cx);
}

void flip_menu_bar_icon(shell::Shell& shell, shell::Shell::Cx& cx) {
  flip_switch(shell, "pref-menubar", [](prefs::Prefs& p) { p.menuBarIcon = !p.menuBarIcon; }, cx);
}

bool switch_animates(const shell::Shell& shell, const std::string& id) {
  return shell.last_switch && shell.last_switch->first == id && shell.animations_on();
}

}  // namespace overlays
