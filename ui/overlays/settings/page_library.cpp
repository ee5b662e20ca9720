// The Library page: where the library lives, what it holds, and the import from Orlith.
#include "library/orlith.h"
#include "ui/core/settings.h"
#include "ui/overlays/settings/library_page_text.h"
#include "ui/overlays/settings/settings_commands.h"
#include "ui/overlays/settings/settings_pages.h"
#include "ui/overlays/settings/settings_rows.h"
#include "ui/widgets/keycap.h"

namespace overlays {

// Needs a library in the frame: the pointer is dereferenced without a check, here and in
// `library_counts`.
kit::Element library_page(const PageInput& in) {
  const theme::Theme& t = in.theme;
  const records::LibraryPtr& library = in.frame.frame.library;
  const fs::path root = library->root();

  std::vector<kit::Element> files;
  // The click handler runs after this function has returned, so it holds its own copy of the
  // folder as a string instead of a reference to `root`.
  files.push_back(settings_row(
      "Library Folder", shown_path(root),
      settings_link("reveal-library", "Show Library Folder", t)
          .on_click([folder = root.string()](const kit::ClickEvent&, kit::Window&, kit::App& app) {
            app.platform().reveal_path(folder);
          }),
      t));
  files.push_back(
      settings_row("In the Library", counts_text(library_counts(library)), no_control(), t));
  files.push_back(settings_row(
      "Format",
      "Real files in a visible folder, in the Orlith library format: Orlith can open it too.",
      widgets::keycap("Orlith", t), t));

  // Read from disk on every render, so a finished import shows at once.
  const std::optional<double> imported_at = settings::Settings::load().orlithImportedAt;
  // The link is there whatever the description says, before a first import and after one. A click
  // only sends the `ImportOrlith` command through the frame; the import does not run in this
  // function.
  std::vector<kit::Element> import;
  import.push_back(settings_row(
      "Orlith", import_text(orlith::default_root(), imported_at),
      settings_link("import-orlith", "Import from Orlith…", t)
          .on_click(settings_click(in.frame.send, ImportOrlith{})),
      t));

  return page_column()
      .child(settings_section("book", "Your Files", std::move(files), t))
      .child(settings_spacer())
      .child(settings_section("download", "Bring What You Already Have", std::move(import), t));
}

}  // namespace overlays
