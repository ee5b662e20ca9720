// The user's preferences as the running application holds them, and the one way to change them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/ai_provider.h"

namespace prefs {

struct Prefs;

// What changing the preferences needs of the running application: its Prefs global.
class PrefsHost {
 public:
  virtual ~PrefsHost() = default;
  // The global, or nothing when it is not set.
  virtual std::optional<Prefs> current() const = 0;
  // Replaces the global; its observers run afterwards.
  virtual void replace(Prefs prefs) = 0;
};

struct Prefs {
  bool launchAtLogin = false;
  bool menuBarIcon = true;
  bool closeTabAfterSaving = true;
  bool launcherHotkey = true;
  bool shelfEnabled = true;
  bool shelfEdgeTrigger = false;
  bool shelfPinned = false;
  bool railEnabled = true;
  bool railRequireModifier = false;
  bool railBrowsersOnly = false;
  std::vector<std::string> railExcluded;
  bool instantAi = true;
  bool searchByMeaning = false;
  std::optional<ai::Provider> aiProvider;
  bool allowAiApps = false;
  bool allowScripts = false;

  bool operator==(const Prefs&) const = default;

  // A copy of the global; the defaults when it is not set.
  static Prefs get(const PrefsHost& host);
};

// Applies `change` to a copy of the current preferences, saves them to the settings file
// when this run owns it (core::primary_run), then replaces the global, whether or not the
// file was written.
void update_prefs(PrefsHost& host, const std::function<void(Prefs&)>& change);

}  // namespace prefs
