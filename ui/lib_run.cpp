/*
 * Runs the start-up steps in order and turns their outcome into an exit status.
 */
#include "ui/lib_run.h"

#include <cstdlib>

#include "ui/autostart.h"
#include "ui/primary_run.h"
#include "ui/settings.h"

namespace lib {

int run_app(const LaunchOptions& options) {
  const prefs::Prefs prefs = settings::Settings::load().prefs;
  set_primary_run(options.remember_library);

  auto opened = open_library(options.library);
  // Leaving here keeps a library that failed to open from being remembered and launch at login
  // from being applied.
  if (!opened) return 1;
  if (options.remember_library) settings::remember_library(options.library);

  // Demo runs register nothing system-wide.
  if (std::getenv("VELLORAN_DEMO") == nullptr) desktop::apply_launch_at_login(prefs.launchAtLogin);
  return 0;
}

}  // namespace lib
