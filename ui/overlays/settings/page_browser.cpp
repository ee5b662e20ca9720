// The Browser page: what saving from a browser does; both rows are always on.
#include "ui/core/actions.h"
#include "ui/core/keymap.h"
#include "ui/overlays/settings/settings_pages.h"
#include "ui/overlays/settings/settings_rows.h"
#include "ui/widgets/keycap.h"

namespace overlays {

// Both rows end in a keycap instead of a `pref_switch`, so this page changes no preference.
kit::Element browser_page(const PageInput& in) {
  const theme::Theme& t = in.theme;
  std::vector<kit::Element> rows;
  rows.push_back(settings_row(
      "Drag Into the Window",
      "Links, pictures and selected text dragged from Firefox or Chrome are saved as they land.",
      widgets::keycap("On", t), t));
  // The cap's text is looked up from the `PasteItems` action instead of being spelled out here,
  // which keeps the key's wording in one place.
  rows.push_back(settings_row("Paste a Link",
                              "Copied addresses become bookmarks with their title, icon and "
                              "picture.",
                              widgets::keycap(core::cap_text(core::PasteItems{}), t), t));
  // The rows are moved into the section, so `rows` must not be used after this.
  return page_column().child(
      settings_section("globe", "Saving from the Browser", std::move(rows), t));
}

}  // namespace overlays
