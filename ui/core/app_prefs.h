// The running application's preferences as prefs::Prefs::get and prefs::update_prefs reach
// them: its Prefs global.
#pragma once

#include <optional>

#include "kit/app.h"
#include "ui/core/prefs.h"

namespace lib {

// The running application's Prefs global, for prefs::update_prefs and prefs::Prefs::get.
class AppPrefs final : public prefs::PrefsHost {
 public:
  explicit AppPrefs(kit::App& app) : app_(app) {}
  std::optional<prefs::Prefs> current() const override;
  void replace(prefs::Prefs prefs) override;

 private:
  kit::App& app_;
};

}  // namespace lib
