// The launcher inside a library window: the Search action shows a launcher view in the overlay
// slot, and what the user picks there is revealed in this window.
#include <utility>
#include <variant>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/capture/launcher_view.h"
#include "ui/shell/shell.h"

namespace shell {

void Shell::open_launcher(kit::Window& window, Cx& cx) {
  kit::Entity<::launcher::LauncherView> view =
      ::launcher::new_launcher_view(cx.app(), library_model, false, window);
  overlays.launcher_subscription = cx.template subscribe<::launcher::LauncherEvent>(
      view, [id = window.id()](Shell& self, const kit::Entity<::launcher::LauncherView>&,
                               const ::launcher::LauncherEvent& event, Cx& cx) {
        if (kit::Window* w = cx.app().window(id)) self.on_launcher_choice(event, *w, cx);
      });
  overlays.launcher = std::move(view);
  overlays.overlay = overlays::Overlay::Launcher{};
  cx.notify();
}

void Shell::on_launcher_choice(const ::launcher::LauncherEvent& event, kit::Window& window,
                               Cx& cx) {
  if (const auto* open = std::get_if<::launcher::LauncherEvent::Open>(&event.value)) {
    reveal(core::RevealTarget{core::RevealTarget::Item{open->id}}, cx);
  } else if (const auto* collection =
                 std::get_if<::launcher::LauncherEvent::OpenCollection>(&event.value)) {
    reveal(core::RevealTarget{core::RevealTarget::Collection{collection->id}}, cx);
  }
  close_overlay(window, cx);
}

}  // namespace shell
