/*
 * Finds a switch's entry in `kSwitchPrefs` and draws the switch from its member pointer, which
 * both reads the current value and tells the click's `FlipSwitch` what to invert.
 */
#include "ui/overlays/settings/settings_switches.h"

#include <string>
#include <utility>

#include "ui/overlays/settings/settings_commands.h"
#include "ui/overlays/settings/settings_handlers.h"
#include "ui/overlays/settings/switch_row.h"

namespace overlays {

const SwitchPref* switch_pref(SettingsPage page, std::string_view id) {
  for (const SwitchPref& entry : kSwitchPrefs) {
    // Both must match: "pref-ring" asked for on the General page gives null, as it is listed under
    // CollectFind.
    if (entry.id == id && entry.page == page) return &entry;
  }
  return nullptr;
}

kit::Element pref_switch(const PageInput& in, std::string_view id) {
  const SwitchPref* pref = switch_pref(in.page, id);
  std::string name(id);
  // The null test comes first, so a switch without an entry is drawn off and no member pointer is
  // followed.
  const bool on = pref && in.current.*(pref->field);
  const LastSwitch& last = in.frame.last_switch;
  const uint64_t flips = last ? last->second : 0;
  // A switch with no preference answers a click with nothing.
  kit::Handler<kit::ClickEvent> on_click =
      pref ? settings_click(in.frame.send, FlipSwitch{name, pref->field})
           : kit::Handler<kit::ClickEvent>(
                 [](const kit::ClickEvent&, kit::Window&, kit::App&) {});
  return overlays::switch_row(name, on,
                              switch_animates(last, name, in.frame.frame.animations_on), flips,
                              in.theme, std::move(on_click));
}

}  // namespace overlays
