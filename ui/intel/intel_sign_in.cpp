// Intel's sign-in: the provider's own sign-in started, then its status polled until it shows.
#include "ui/intel/intel.h"

namespace intel {

void Intel::sign_in(ai::Provider provider, IntelContext& cx) {
  auto launched = services_.launch_sign_in(provider);
  if (!launched.ok()) {
    sign_in_error_ = std::pair{provider, launched.error().full()};
    cx.notify();
    return;
  }
  sign_in_error_.reset();
  signing_in_ = provider;
  cx.notify();

  cx.spawn([provider](kit::WeakEntity<Intel> weak, kit::App& app) -> kit::Task {
      // Each check waits one interval first, so 90 checks at 2 seconds apart give the user about
      // three minutes, plus the time the status calls take.
      for (int check = 1; check <= kSignInPollChecks; ++check) {
        co_await app.timer(kSignInPollInterval);
        std::optional<kit::Future<std::optional<ai::Status>>> pending;
        weak.update(app, [&](Intel& self, IntelContext&) {
          pending = self.relay_.run<ai::Status>(
              self.services_,
              [status = self.services_.status, provider] { return status(provider); });
        });
        if (!pending) co_return;  // the entity is gone
        // The await stands outside both updates, so the entity is reached again through the weak
        // handle afterwards and may have gone meanwhile.
        std::optional<ai::Status> status = co_await *pending;
        bool done = false;
        bool alive = weak.update(app, [&](Intel& self, IntelContext& cx) {
          // A job that ended without a value stops the polling at once.
          if (!status) {
            self.signing_in_.reset();
            done = true;
          } else {
            self.apply_status(provider, *status);
            done = status->installed && status->signed_in;
            // The last check clears the mark even when not signed in; otherwise the sign-in would
            // look under way forever.
            if (done || check == kSignInPollChecks) self.signing_in_.reset();
          }
          cx.notify();
        });
        if (!alive || done) co_return;
      }
    }).detach();
}

}  // namespace intel
