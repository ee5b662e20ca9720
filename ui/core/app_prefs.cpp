#include "ui/core/app_prefs.h"

#include <utility>

namespace lib {

std::optional<prefs::Prefs> AppPrefs::current() const {
  if (auto* p = app_.try_global<prefs::Prefs>()) return *p;
  return std::nullopt;
}

void AppPrefs::replace(prefs::Prefs prefs) {
  app_.set_global(std::move(prefs));
}

}  // namespace lib
