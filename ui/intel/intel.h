// The intelligence entity: the one `Intel` of the process and the global that holds it. For
// now it only follows the library model and the preferences; picture reading, search by meaning
// and AI captions join it later.
#pragma once

#include <cstdint>

#include "kit/app.h"
#include "kit/entity.h"

namespace model {
class LibraryModel;
}

namespace intel {

class Intel {
 public:
  // Follows `model` and the preferences. Never fails.
  static Intel create(const kit::Entity<model::LibraryModel>& model, kit::Context<Intel>& cx);

  // How many changes of the model and the preferences it has seen.
  uint64_t model_changes() const { return model_changes_; }
  uint64_t prefs_changes() const { return prefs_changes_; }

 private:
  kit::WeakEntity<model::LibraryModel> model_;
  kit::Subscription model_sub_;
  kit::Subscription prefs_sub_;
  uint64_t model_changes_ = 0;
  uint64_t prefs_changes_ = 0;
};

// The one Intel entity; set once by start-up.
struct IntelHandle {
  kit::Entity<Intel> intel;
};

kit::Entity<Intel> new_intel(kit::App& app, const kit::Entity<model::LibraryModel>& model);

}  // namespace intel
