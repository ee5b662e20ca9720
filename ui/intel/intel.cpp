/*
 * Sets up the Intel entity and the services it works through. Service functions the caller left
 * unset get working defaults, then the entity subscribes to the library model and the preferences,
 * whose changes drive the pumps and the model's preparation from then on. The services and the
 * relay are put in place before the first checks and refreshes start.
 */
#include "ui/intel/intel.h"

#include <memory>

#include "library/util/owned_threads.h"
#include "ui/core/log_target.h"
#include "ui/core/prefs.h"
#include "ui/model/library_model.h"

namespace intel {

// Works on a copy: functions already set are kept, and the original stays as it was.
ProviderServices ProviderServices::with_defaults() const {
  ProviderServices out = *this;
  if (!out.status) out.status = [](ai::Provider p) { return ai::status(p); };
  if (!out.ask) {
    out.ask = [](ai::Provider p, const std::filesystem::path& picture, std::string_view prompt,
                 std::stop_token stop) {
      ai::AskSettings settings;
      settings.stop = std::move(stop);
      return ai::ask(p, picture, prompt, settings);
    };
  }
  if (!out.launch_sign_in)
    out.launch_sign_in = [](ai::Provider p) { return ai::launch_sign_in(p); };
  if (!out.save_key) out.save_key = [](const std::string& key) { return claude::save_key(key); };
  if (!out.forget_key) out.forget_key = [] { return claude::forget_key(); };
  if (!out.start_thread) {
    // Copies of this function share one thread owner through the shared pointer, so it lives until
    // the last copy is gone.
    out.start_thread = [threads =
                            std::make_shared<util::OwnedThreads>()](std::function<void()> job) {
      const util::Status started = threads->start("intel", std::move(job));
      // Nothing runs the job: its future resolves empty, as for a job that stopped.
      if (!started.ok()) core::log_target("velloran::intel")->warn("{}", started.error().full());
    };
  }
  out.pumps = out.pumps.with_defaults();
  return out;
}

Intel Intel::create(const kit::Entity<model::LibraryModel>& model, IntelContext& cx,
                    ProviderServices services, ModelServices model_services) {
  Intel intel;
  // Held weakly, so this entity doesn't keep the library model alive.
  intel.model_ = model.downgrade();
  // Every library change may bring an item to read or embed.
  intel.model_sub_ = cx.observe(
      model, [](Intel& self, const kit::Entity<model::LibraryModel>&, IntelContext& cx) {
        ++self.model_changes_;
        self.pump_reading(cx);
        self.pump_embeddings(cx);
        // Comes after both pumps so that it sees the work they have just started.
        self.keep_awake();
      });
  intel.prefs_sub_ = cx.template observe_global<prefs::Prefs>([](Intel& self, IntelContext& cx) {
    ++self.prefs_changes_;
    // Any preference change lands here, so the text data is looked for again only when instantAi
    // differs from the value of the last look.
    if (pref_flags(cx.app()).instant_ai != self.text_data_instant_ai_) self.look_for_text_data(cx);
    self.prepare_model(cx);
  });
  intel.services_ = services.with_defaults();
  intel.model_services_ = model_services.with_defaults();
  intel.relay_ = ThreadRelay(cx.app().executor());
  intel.look_for_text_data(cx);
  // Also runs the pumps, so reading can begin without waiting for a library change.
  intel.prepare_model(cx);
  intel.refresh_providers(cx);
  return intel;
}

kit::Entity<Intel> new_intel(kit::App& app, const kit::Entity<model::LibraryModel>& model,
                             ProviderServices services, ModelServices model_services) {
  // The builder captures by reference and moves the services out, so it must run once, before this
  // call returns.
  return app.new_entity<Intel>([&](IntelContext& cx) {
    return Intel::create(model, cx, std::move(services), std::move(model_services));
  });
}

}  // namespace intel
