// The Collect + Find page: where new saves land, duplicates, and the switches of the drop rail
// and the shelf. The second and third rows of a section show whatever its first switch says.
#include "ui/desktop/hotkeys.h"
#include "ui/overlays/settings/settings_capabilities.h"
#include "ui/overlays/settings/settings_pages.h"
#include "ui/overlays/settings/settings_rows.h"
#include "ui/overlays/settings/settings_switches.h"
#include "ui/widgets/keycap.h"

namespace overlays {

// Builds three lists of rows and stacks them as sections. The switches go through the two lambdas
// below, which capture locals by reference and so must not outlive this call.
kit::Element collect_find_page(const PageInput& in) {
  const theme::Theme& t = in.theme;
  auto toggle = [&](std::string_view id) { return pref_switch(in, id); };
  // The drop rail and the screen edge follow the pointer over other applications.
  const bool watch = settings_capabilities().pointer_watch;
  // Where the pointer cannot be watched, the switch is replaced by the unavailable control, so the
  // preference cannot be changed from here.
  auto watched = [&](std::string_view id) {
    return watch ? toggle(id) : unavailable_control(t);
  };

  // Both rows state fixed behaviour: a keycap stands where a switch would be.
  std::vector<kit::Element> collecting;
  collecting.push_back(settings_row("File Automatically",
                                    "New saves land in the open collection, else the Inbox.",
                                    widgets::keycap("Inbox", t), t));
  collecting.push_back(settings_row("Duplicates",
                                    "Files already in the library are skipped by their contents.",
                                    widgets::keycap("Skip", t), t));

  std::vector<kit::Element> rail;
  // All three rail rows depend on the pointer watch, but only this first one gives the reason when
  // it is missing.
  rail.push_back(settings_row(
      "Drop Rail",
      watch ? "Drag onto a destination beside the pointer, then release to save."
            : kNoPointerWatch,
      watched("pref-ring"), t));
  // The description follows the stored preference, so it changes with the switch on the next
  // render.
  rail.push_back(settings_row("Only While Holding Alt",
                              in.current.railRequireModifier
                                  ? "Hold the key mid-drag to show the rail."
                                  : "The rail appears on any drag.",
                              watched("pref-ring-mod"), t));
  rail.push_back(settings_row("Only From Browsers", "Drags from other apps are left alone.",
                              watched("pref-ring-web"), t));

  // The key names come from the same constants as the hot keys, so the sentences below need no
  // edit when a key changes.
  const std::string shelf_keys = desktop::keys_text(desktop::kShelfKeys);
  const std::string pin_keys = desktop::keys_text(desktop::kPinShelfKeys);
  std::vector<kit::Element> shelf;
  // A plain `toggle`: the Shelf can be switched without the pointer watch, since its hot key shows
  // it as well.
  shelf.push_back(settings_row("Shelf",
                               "A tray at the edge of the screen to drop into, and to drag things "
                               "back out of. " +
                                   shelf_keys + " shows it.",
                               toggle("pref-shelf"), t));
  // The one Shelf row that needs the pointer watch, hence its own explanation and `watched`
  // control.
  shelf.push_back(settings_row(
      "Reveal at Screen Edge",
      watch ? "Nudge the cursor into the right edge. Carrying a drag there always opens it."
            : kNoPointerWatch,
      watched("pref-shelf-edge"), t));
  shelf.push_back(settings_row("Keep It Open",
                               "Pinned, the Shelf stays when the cursor leaves. " + pin_keys +
                                   " pins and unpins.",
                               toggle("pref-shelf-pin"), t));

  // Each list is moved into its section; rows have to be added before this point.
  return page_column()
      .child(settings_section("layers", "Collecting and Finding", std::move(collecting), t))
      .child(settings_spacer())
      .child(settings_section("download", "Drop Rail", std::move(rail), t))
      .child(settings_spacer())
      .child(settings_section("sidebar", "Shelf", std::move(shelf), t));
}

}  // namespace overlays
