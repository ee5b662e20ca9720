// The settings sheet's pages: their order and the names the sheet's column shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace overlays {

// The settings sheet's pages, in order.
enum class SettingsPage : uint8_t {
  General,
  Browser,
  CollectFind,
  Shortcuts,
  Intelligence,
  Library,
  Support,
  About
};
inline constexpr size_t kSettingsPageCount = static_cast<size_t>(SettingsPage::About) + 1;
// The page's name as the sheet's column shows it ("Collect + Find").
std::string_view settings_page_name(SettingsPage page);

}  // namespace overlays
