/*
 * Gathers what the settings show about text reading, search by meaning and the AI providers, and
 * carries out the actions on them. The entity behind most of it is looked up in the app's globals
 * on each call; without it the view has no cards, and signing in, saving or forgetting a key does
 * nothing. Choosing a provider only writes the preferences, and the download page only needs the
 * platform.
 */
#include "ui/overlays/settings/intelligence_handlers.h"

#include <string>

#include "kit/text_input.h"
#include "ui/core/app_prefs.h"

namespace overlays {

namespace {

// The live entity's handle; empty when there is none.
kit::Entity<intel::Intel> intel_entity(const kit::App& app) {
  const auto* handle = app.try_global<intel::IntelHandle>();
  return handle ? handle->intel : kit::Entity<intel::Intel>{};
}

}  // namespace

std::vector<std::pair<ai::Provider, ai::Status>> provider_statuses(const intel::Intel& intel) {
  std::vector<std::pair<ai::Provider, ai::Status>> out;
  out.reserve(ai::kProviders.size());
  for (ai::Provider p : ai::kProviders) out.emplace_back(p, intel.status_of(p));
  return out;
}

const intel::Intel* live_intel(const kit::App& app) {
  const kit::Entity<intel::Intel> entity = intel_entity(app);
  // The result points into the entity's own state and is null without an entity, so callers check
  // it before use.
  return entity ? &entity.read(app) : nullptr;
}

IntelligenceView intelligence_view(const kit::App& app, const prefs::Prefs& current) {
  const intel::Intel* intel = live_intel(app);
  // Without the entity nothing is read: there is no data to miss.
  if (!intel) {
    // Passing true for the text data keeps a missing entity from being reported as missing data.
    return {reading_text(current.instantAi, {}, /*text_data=*/true),
            model_text(std::nullopt, current.searchByMeaning, {}),
            {}};
  }
  IntelligenceView view{
      reading_text(current.instantAi, intel->reading_by_kind(app), intel->text_data()),
      model_text(intel->model_state(), current.searchByMeaning, intel->embedding_by_kind(app),
                 intel->model_bytes()),
      {}};
  const std::optional<ai::Provider> active = intel->active_provider(app);
  for (const auto& [provider, status] : provider_statuses(*intel)) {
    // Each card gets both the provider in use and the one chosen in the preferences, as the two
    // can differ; the sign-in state is the same on every card.
    view.cards.push_back(ProviderCard{provider, status, active, current.aiProvider,
                                      intel->signing_in(), intel->sign_in_error()});
  }
  return view;
}

void use_provider(ai::Provider provider, kit::App& app) {
  core::AppPrefs host(app);
  prefs::update_prefs(host, [provider](prefs::Prefs& p) { p.aiProvider = provider; });
}

void sign_in_provider(ai::Provider provider, kit::App& app) {
  if (const kit::Entity<intel::Intel> entity = intel_entity(app)) {
    entity.update(app, [provider](intel::Intel& i, intel::IntelContext& cx) {
      i.sign_in(provider, cx);
    });
  }
}

void open_provider_download(ai::Provider provider, kit::App& app) {
  app.platform().open_url(std::string(provider_download_page(provider)));
}

void forget_api_key(kit::App& app) {
  if (const kit::Entity<intel::Intel> entity = intel_entity(app)) {
    entity.update(app, [](intel::Intel& i, intel::IntelContext& cx) { i.forget_key(cx); });
  }
}

void save_api_key(const kit::Entity<kit::TextInput>& input, kit::App& app,
                  intel::Intel::KeyDone done) {
  const kit::Entity<intel::Intel> entity = intel_entity(app);
  // Returns without calling `done`, so a caller can't count on it to learn that nothing was saved.
  if (!entity || !input) return;
  std::string key = input.read(app).value();
  // Capturing by reference works because the update runs the lambda before it returns; the key and
  // the callback are moved out of this call.
  entity.update(app, [&](intel::Intel& i, intel::IntelContext& icx) {
    i.save_key(std::move(key), icx, std::move(done));
  });
}

std::string settle_saved_key(const util::Status& outcome,
                             const kit::Entity<kit::TextInput>& input, kit::App& app) {
  // A failure leaves the typed key in the field, so it can be corrected; only a success clears it.
  if (!outcome.ok()) return outcome.error().full();
  input.update(app, [](kit::TextInput& input, kit::Context<kit::TextInput>& icx) {
    input.set_text("", icx);
  });
  return kKeySaved;
}

}  // namespace overlays
