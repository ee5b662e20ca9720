// Intel's providers: the stored statuses, their refresh on a thread, and the provider in use.
#include "ui/core/app_prefs.h"
#include "ui/core/prefs.h"
#include "ui/intel/intel.h"

namespace intel {

namespace {

using StatusList = std::vector<std::pair<ai::Provider, ai::Status>>;

// Every provider's status, in order; blocks on files and the key store.
StatusList collect_statuses(const std::function<ai::Status(ai::Provider)>& status) {
  StatusList out;
  // The list follows the order of ai::kProviders, with one entry for each.
  for (ai::Provider p : ai::kProviders) out.emplace_back(p, status(p));
  return out;
}

bool ready(const ai::Status& status) {
  return status.installed && status.signed_in;
}

}  // namespace

// The preference wins only while that provider is ready; otherwise the first ready one in
// kProviders order is used. If the chosen provider is signed out and only the second is ready, the
// second is returned and the preference stays as it was.
std::optional<ai::Provider> Intel::active_provider(const kit::App& app) const {
  const std::optional<ai::Provider> chosen = core::current_prefs(app).aiProvider;
  if (chosen && ready(status_of(*chosen))) return chosen;
  for (ai::Provider p : ai::kProviders) {
    if (ready(status_of(p))) return p;
  }
  return std::nullopt;
}

void Intel::refresh_providers(IntelContext& cx) {
  auto arrived = relay_.run<StatusList>(
      services_, [status = services_.status] { return collect_statuses(status); });
  cx.spawn([arrived](kit::WeakEntity<Intel> weak, kit::App& app) mutable -> kit::Task {
      std::optional<StatusList> list = co_await arrived;
      // Without a list the earlier statuses stay in place.
      if (!list) co_return;
      weak.update(app, [&](Intel& self, IntelContext& cx) {
        self.providers_ = std::move(*list);
        cx.notify();
      });
    }).detach();
}

// A provider missing from the list gets a default-constructed status, not an error.
ai::Status Intel::status_of(ai::Provider provider) const {
  for (const auto& [p, status] : providers_) {
    if (p == provider) return status;
  }
  return {};
}

// Changes an existing entry only, and doesn't notify; the next completed refresh replaces the
// whole list, including this value.
void Intel::apply_status(ai::Provider provider, const ai::Status& status) {
  for (auto& [p, stored] : providers_) {
    if (p == provider) {
      stored = status;
      return;
    }
  }
}

}  // namespace intel
