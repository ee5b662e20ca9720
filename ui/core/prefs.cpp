#include "ui/core/prefs.h"

#include "ui/core/primary_run.h"
#include "ui/core/settings.h"

namespace prefs {

Prefs Prefs::get(const PrefsHost& host) {
  return host.current().value_or(Prefs{});
}

void update_prefs(PrefsHost& host, const std::function<void(Prefs&)>& change) {
  Prefs next = Prefs::get(host);
  change(next);
  if (core::primary_run()) {
    // The rest of the file is written back as it was read.
    settings::Settings file = settings::Settings::load();
    file.prefs = next;
    file.save();
  }
  host.replace(std::move(next));
}

}  // namespace prefs
