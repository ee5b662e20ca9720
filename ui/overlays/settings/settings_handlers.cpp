/*
 * Applies the sheet's actions to state that the caller owns: the overlay, the last-switch record
 * and the preferences.
 */
#include "ui/overlays/settings/settings_handlers.h"

#include <utility>

#include "ui/core/app_prefs.h"

namespace overlays {

void open_settings_page(OverlayState& overlays, SettingsPage page) {
  overlays.launcher.reset();
  overlays.launcher_subscription.reset();
  overlays.picker.reset();
  overlays.overlay = Overlay::Settings{page};
}

bool appearance_differs(bool dark, const theme::Theme& now) {
  // `is_light` is the opposite of `dark`, hence the negation: under a light theme, dark = true
  // compares false with true and differs, while dark = false does not.
  return !now.is_light != dark;
}

void flip_switch(LastSwitch& last_switch, const std::string& id, const PrefFlip& flip,
                 kit::App& app) {
  // Flipping the same switch twice keeps the id but raises the count, so the two records still
  // differ.
  const uint64_t flips = last_switch ? last_switch->second + 1 : 1;
  last_switch = std::pair{id, flips};
  core::AppPrefs host(app);
  prefs::update_prefs(host, flip);
}

bool switch_animates(const LastSwitch& last_switch, const std::string& id, bool animations_on) {
  return last_switch && last_switch->first == id && animations_on;
}

}  // namespace overlays
