// What the Intelligence page's controls do, and what it reads of the intelligence entity: the
// providers' statuses, choosing the provider, signing in, their download pages and the API key
// (kept in the desktop's Secret Service by the entity; the key is never shown or logged). Main
// thread, inside click handlers of the sheet or, for the key's "Save", of the window's Shell.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kit/app.h"
#include "kit/entity.h"
#include "kit/text_input.h"
#include "library/ai.h"
#include "library/util/error.h"
#include "ui/core/prefs.h"
#include "ui/intel/intel.h"
#include "ui/overlays/settings/intelligence_text.h"

namespace overlays {

// The (provider, status) pairs in the providers' order, each as the
// entity's `status_of` tells it (not installed and not signed in before the first refresh).
std::vector<std::pair<ai::Provider, ai::Status>> provider_statuses(const intel::Intel& intel);

// The live intelligence entity; nothing when the global is missing or empty.
const intel::Intel* live_intel(const kit::App& app);

// What the page shows, read from the live entity and `current`: the two progress texts and one
// card per provider (none without an entity).
struct IntelligenceView {
  std::string reading;
  std::string model;
  std::vector<ProviderCard> cards;
};
IntelligenceView intelligence_view(const kit::App& app, const prefs::Prefs& current);

// "Use": stores `provider` as the `aiProvider` preference (saved to the settings file).
void use_provider(ai::Provider provider, kit::App& app);
// "Sign In…": starts the provider's own sign-in through the entity.
void sign_in_provider(ai::Provider provider, kit::App& app);
// "Get Claude Code", "Get Codex": opens the tool's download page in the browser.
void open_provider_download(ai::Provider provider, kit::App& app);
// "Remove": removes the stored key (a failure is not shown), then the statuses are read again.
void forget_api_key(kit::App& app);
// "Save": hands the text of the key field `input` to the entity, which tells `done` the outcome
// (settle_saved_key). Without an entity or a field nothing happens.
void save_api_key(const kit::Entity<kit::TextInput>& input, kit::App& app,
                  intel::Intel::KeyDone done);
// The notice after a save: once stored, the field `input` empties and "Saved the key in your
// keyring" shows; a refusal ("the key is empty", the keyring's error) shows and the field keeps
// the text.
std::string settle_saved_key(const util::Status& outcome,
                             const kit::Entity<kit::TextInput>& input, kit::App& app);

// The notice after a saved key.
inline constexpr const char* kKeySaved = "Saved the key in your keyring";

}  // namespace overlays
