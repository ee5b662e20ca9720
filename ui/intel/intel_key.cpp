// Intel's side of the API key: saved and removed on a thread of their own (the key store may
// take its time, or ask the user to unlock it), then the providers' statuses are read again.
// The key itself is never logged or shown.
#include "ui/intel/intel.h"

namespace intel {

void Intel::await_key(kit::Future<std::optional<util::Status>> outcome, KeyDone done,
                      IntelContext& cx) {
  cx.spawn([outcome, done = std::move(done)](kit::WeakEntity<Intel> weak,
                                             kit::App& app) mutable -> kit::Task {
      std::optional<util::Status> arrived = co_await outcome;
      const util::Status status =
          arrived ? *arrived : util::Status(util::Error("the key store stopped"));
      const bool alive =
          weak.update(app, [&](Intel& self, IntelContext& cx) { self.key_done(status, cx); });
      if (alive && done) done(status, app);
    }).detach();
}

void Intel::save_key(std::string key, IntelContext& cx, KeyDone done) {
  await_key(relay_.run<util::Status>(
                services_, [save = services_.save_key, key = std::move(key)] { return save(key); }),
            std::move(done), cx);
}

void Intel::forget_key(IntelContext& cx, KeyDone done) {
  await_key(
      relay_.run<util::Status>(services_, [forget = services_.forget_key] { return forget(); }),
      std::move(done), cx);
}

void Intel::key_done(const util::Status& outcome, IntelContext& cx) {
  if (outcome.ok()) {
    key_error_.reset();
  } else {
    key_error_ = outcome.error().full();
  }
  cx.notify();
  refresh_providers(cx);
}

}  // namespace intel
