#include "ui/capture/launcher.h"

namespace launcher {

void LauncherPanel::toggle(kit::App& app) {
  if (!app.has_global<LauncherPanel>()) app.set_global(LauncherPanel{});
  app.update_global<LauncherPanel>([](LauncherPanel& panel, kit::App&) {
    panel.open = !panel.open;
    if (!panel.open) panel.query.clear();
  });
}

void LauncherPanel::set_query(const std::string& text, kit::App& app) {
  if (!app.has_global<LauncherPanel>() || !app.global<LauncherPanel>().open) return;
  app.update_global<LauncherPanel>([&](LauncherPanel& panel, kit::App&) { panel.query = text; });
}

}  // namespace launcher
