// The API key in the desktop's Secret Service, through libsecret in this process: the key is
// handed over D-Bus and never appears on a command line.
#include <libsecret/secret.h>

#include <memory>

#include "library/claude.h"

namespace claude {

namespace {

constexpr const char* kNoStore = "this desktop has no secret store to keep the key in";
constexpr const char* kSecretsBusName = "org.freedesktop.secrets";

// The struct is static because the pointer handed out must outlive the call. The entry with a null
// name ends the attribute list. SECRET_SCHEMA_DONT_MATCH_NAME makes lookups go by service and
// account alone, so an item saved with those attributes under another schema name is found too.
const SecretSchema* schema() {
  static const SecretSchema s = {"velloran.ClaudeApiKey",
                                 SECRET_SCHEMA_DONT_MATCH_NAME,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

struct ErrorDeleter {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

struct ObjectDeleter {
  void operator()(gpointer p) const { g_object_unref(p); }
};

// True when the session bus answers and has, or can start, a Secret Service.
bool service_present() {
  GError* raw = nullptr;
  std::unique_ptr<GDBusConnection, ObjectDeleter> bus(
      g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  // Ownership is taken only after the call, since the unique_ptr copies the value raw holds at
  // that moment. It frees the error on every return.
  ErrorPtr error(raw);
  if (!bus) return false;
  // A running service answers the first question. If it is merely installed, NameHasOwner replies
  // false and the second pass looks for the name among those the bus can start.
  for (const char* method : {"NameHasOwner", "ListActivatableNames"}) {
    const bool has_owner = std::string_view(method) == "NameHasOwner";
    // GLib expects the error location to be null on entry, and the previous round's error has
    // already been freed by its call_error.
    raw = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        has_owner ? g_variant_new("(s)", kSecretsBusName) : nullptr, nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &raw);
    ErrorPtr call_error(raw);
    // A failed or timed-out call (5000 ms each) counts as "not found" and moves on to the next
    // question.
    if (!reply) continue;
    bool found = false;
    if (has_owner) {
      gboolean owned = FALSE;
      g_variant_get(reply, "(b)", &owned);
      found = owned;
    } else {
      GVariantIter* names = nullptr;
      g_variant_get(reply, "(as)", &names);
      const gchar* name = nullptr;
      // "&s" borrows each string from the reply, so names need no freeing but the reply must be
      // released after the loop.
      while (g_variant_iter_loop(names, "&s", &name)) {
        if (std::string_view(name) == kSecretsBusName) found = true;
      }
      g_variant_iter_free(names);
    }
    g_variant_unref(reply);
    if (found) return true;
  }
  return false;
}

// The fallback covers calls that fail without setting an error. The GError stays the caller's to
// free.
util::Error from_gerror(GError* error, const char* fallback) {
  return util::Error(error && error->message ? error->message : fallback);
}

// Holds no state. The service and account pair identifies the item, so all three operations must
// pass the same two values. Each call blocks its thread until the service replies.
class SecretServiceStore final : public KeyStore {
 public:
  util::Result<std::optional<std::string>> load() override {
    if (!service_present()) return util::Error(kNoStore);
    GError* raw = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &raw, "service", kKeyService,
                                                "account", kKeyAccount, nullptr);
    ErrorPtr error(raw);
    if (error) return from_gerror(error.get(), "the keyring did not answer");
    // No secret and no error means that nothing is stored, which is a success with an empty
    // optional, not a failure.
    if (!secret) return std::optional<std::string>();
    // Copied before the release, because secret_password_free wipes the buffer as well as freeing
    // it.
    std::string key(secret);
    secret_password_free(secret);
    return std::optional<std::string>(std::move(key));
  }

  // Storing again under the same attributes replaces the earlier key instead of adding a second
  // item.
  util::Status store(const std::string& key) override {
    if (!service_present()) return util::Error(kNoStore);
    GError* raw = nullptr;
    gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, kKeyService,
                                                 key.c_str(), nullptr, &raw, "service", kKeyService,
                                                 "account", kKeyAccount, nullptr);
    ErrorPtr error(raw);
    if (!stored || error) {
      return from_gerror(error.get(), "the request was dismissed")
          .context("the keyring refused the key");
    }
    return {};
  }

  util::Status remove() override {
    if (!service_present()) return util::Error(kNoStore);
    GError* raw = nullptr;
    secret_password_clear_sync(schema(), nullptr, &raw, "service", kKeyService, "account",
                               kKeyAccount, nullptr);
    ErrorPtr error(raw);
    // Only an error counts as failure. The call's own result, whether an item was removed, is
    // ignored, so removing an absent key succeeds.
    if (error) return from_gerror(error.get(), "").context("could not remove the key");
    return {};
  }
};

}  // namespace

std::shared_ptr<KeyStore> secret_service_store() {
  static const auto store = std::make_shared<SecretServiceStore>();
  return store;
}

}  // namespace claude
