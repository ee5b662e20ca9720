#include "ui/intel/intel.h"

#include "ui/model/library_model.h"
#include "ui/core/prefs.h"

namespace intel {

Intel Intel::create(const kit::Entity<model::LibraryModel>& model, kit::Context<Intel>& cx) {
  Intel intel;
  intel.model_ = model.downgrade();
  intel.model_sub_ = cx.observe(model, [](Intel& self, const kit::Entity<model::LibraryModel>&,
                                          kit::Context<Intel>&) { ++self.model_changes_; });
  intel.prefs_sub_ = cx.template observe_global<prefs::Prefs>(
      [](Intel& self, kit::Context<Intel>&) { ++self.prefs_changes_; });
  return intel;
}

kit::Entity<Intel> new_intel(kit::App& app, const kit::Entity<model::LibraryModel>& model) {
  return app.new_entity<Intel>([&](kit::Context<Intel>& cx) { return Intel::create(model, cx); });
}

}  // namespace intel
