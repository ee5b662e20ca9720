/*
 * Copies the application's Prefs global out, refers to it in place, or replaces it whole; without
 * one, current_prefs refers to shared defaults.
 */
#include "ui/core/app_prefs.h"

#include <utility>

namespace core {

std::optional<prefs::Prefs> AppPrefs::current() const {
  if (auto* p = app_.try_global<prefs::Prefs>()) return *p;
  return std::nullopt;
}

const prefs::Prefs& current_prefs(const kit::App& app) {
  static const prefs::Prefs kDefaults;
  const auto* p = app.try_global<prefs::Prefs>();
  return p ? *p : kDefaults;
}

void AppPrefs::replace(prefs::Prefs prefs) {
  app_.set_global(std::move(prefs));
}

}  // namespace core
