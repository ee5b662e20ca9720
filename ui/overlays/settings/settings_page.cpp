/*
 * Looks up a page's display name in a table ordered like the SettingsPage enumerators, with the
 * first name for any value past the end.
 */
#include "ui/overlays/settings/settings_page.h"

namespace overlays {

std::string_view settings_page_name(SettingsPage page) {
  static constexpr std::string_view kNames[kSettingsPageCount] = {
      "General",      "Browser", "Collect + Find", "Shortcuts",
      "Intelligence", "Library", "Support",        "About"};
  const auto index = static_cast<size_t>(page);
  return index < kSettingsPageCount ? kNames[index] : kNames[0];
}

}  // namespace overlays
