// What the Intelligence page's controls do, and what it reads of the intelligence entity: the
// providers' statuses, choosing the provider, signing in, their download pages and the API key
// (kept in the desktop's Secret Service by the entity; the key is never shown or logged). Main
// thread, inside click handlers of the window's Shell.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kit/app.h"
#include "library/ai.h"
#include "ui/core/prefs.h"
#include "ui/intel/intel.h"
#include "ui/overlays/settings/intelligence_text.h"
#include "ui/shell/shell.h"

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
// "Save": hands the key field's text to the entity. Once stored, the field empties and the
// toast "Saved the key in your keyring" shows; a refusal ("the key is empty", the keyring's
// error) shows as a toast and the field keeps the text. Without an entity nothing happens.
void save_api_key(shell::Shell& shell, shell::Shell::Cx& cx);

// The notice after a saved key.
inline constexpr const char* kKeySaved = "Saved the key in your keyring";

}  // namespace overlays
