// The intelligence entity: the one `Intel` of the process and the global that holds it. It
// follows the library model and the preferences, and owns the AI provider side: the providers'
// statuses, signing in, the API key, and the describe and art-prompt requests whose answers it
// writes into the library. All of its state lives on the main thread; blocking work runs on
// short-lived threads that hand back one value each.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/app.h"
#include "kit/entity.h"
#include "library/ai.h"
#include "ui/intel/claude_job.h"
#include "ui/intel/intel_services.h"
#include "ui/intel/intel_threads.h"

namespace model {
class LibraryModel;
}

namespace intel {

class Intel;
using IntelContext = kit::Context<Intel>;

class Intel {
 public:
  // Follows `model` and the preferences and starts a refresh of the providers' statuses.
  // Never fails.
  static Intel create(const kit::Entity<model::LibraryModel>& model, IntelContext& cx,
                      ProviderServices services = {});

  // How many changes of the model and the preferences it has seen.
  uint64_t model_changes() const { return model_changes_; }
  uint64_t prefs_changes() const { return prefs_changes_; }

  // --- Providers (intel_providers.cpp) ---
  // The last statuses, in the order claude-code, codex, claude-api once the first refresh came.
  const std::vector<std::pair<ai::Provider, ai::Status>>& providers() const { return providers_; }
  // The preferred provider when it is installed and signed in, else the first that is.
  std::optional<ai::Provider> active_provider(const kit::App& app) const;
  // Reads all three statuses on a thread; the list that arrives replaces the stored one.
  void refresh_providers(IntelContext& cx);
  // The stored status; the empty status before the first refresh.
  ai::Status status_of(ai::Provider provider) const;

  // --- Signing in (intel_sign_in.cpp) ---
  const std::optional<ai::Provider>& signing_in() const { return signing_in_; }
  // The provider and text of the last sign-in whose launch failed.
  const std::optional<std::pair<ai::Provider, std::string>>& sign_in_error() const {
    return sign_in_error_;
  }
  // Starts the provider's own sign-in, then polls its status every 2 s, at most 90 times.
  void sign_in(ai::Provider provider, IntelContext& cx);

  // --- The API key (intel_key.cpp), stored and removed on a thread of their own ---
  // The text of the last failed save or removal; cleared by the next one that succeeds.
  const std::optional<std::string>& key_error() const { return key_error_; }
  void save_key(std::string key, IntelContext& cx);
  void forget_key(IntelContext& cx);

  // --- Asking (intel_ask.cpp) ---
  const std::map<std::string, ClaudeJob>& jobs() const { return jobs_; }
  // Asks the provider in use to describe the item's picture (or, with `art`, to write an art
  // prompt for it); a description becomes the item's caption and AI tags.
  void ask(const std::string& item_id, bool art, IntelContext& cx);

 private:
  void apply_status(ai::Provider provider, const ai::Status& status);
  void ask_done(const std::string& item_id, bool art, util::Result<std::string> answer,
                IntelContext& cx);
  void set_job(const std::string& item_id, ClaudeJob job, IntelContext& cx);
  void await_key(kit::Future<std::optional<util::Status>> outcome, IntelContext& cx);
  void key_done(const util::Status& outcome, IntelContext& cx);

  kit::WeakEntity<model::LibraryModel> model_;
  kit::Subscription model_sub_;
  kit::Subscription prefs_sub_;
  uint64_t model_changes_ = 0;
  uint64_t prefs_changes_ = 0;

  std::vector<std::pair<ai::Provider, ai::Status>> providers_;
  std::optional<ai::Provider> signing_in_;
  std::optional<std::pair<ai::Provider, std::string>> sign_in_error_;
  std::map<std::string, ClaudeJob> jobs_;
  std::optional<std::string> key_error_;
  ProviderServices services_;
  ThreadRelay relay_;
};

// The one Intel entity; set once by start-up.
struct IntelHandle {
  kit::Entity<Intel> intel;
};

kit::Entity<Intel> new_intel(kit::App& app, const kit::Entity<model::LibraryModel>& model,
                             ProviderServices services = {});

}  // namespace intel
