// The running application's preferences as prefs::Prefs::get and prefs::update_prefs reach
// them, and as the code that only reads them does: its Prefs global.
#pragma once

#include <optional>

#include "kit/app.h"
#include "ui/core/prefs.h"

namespace core {

// The running application's Prefs global, for prefs::update_prefs and prefs::Prefs::get.
class AppPrefs final : public prefs::PrefsHost {
 public:
  explicit AppPrefs(kit::App& app) : app_(app) {}
  std::optional<prefs::Prefs> current() const override;
  void replace(prefs::Prefs prefs) override;

 private:
  kit::App& app_;
};

// The running application's preferences, the defaults while it has none; valid until they change.
const prefs::Prefs& current_prefs(const kit::App& app);

}  // namespace core
