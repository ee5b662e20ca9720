// The API key: read from the process's key store, else from the environment; saved and removed
// through the store only.
#include <cstdlib>
#include <mutex>

#include "library/claude.h"
#include "library/util/unicode.h"

namespace claude {

namespace {

// Finds, saves and removes the API key. find_key() prefers the store and falls back to the
// environment, so a saved key hides the variable, and after forget_key() a key may still be found
// there. A store set for testing takes the place of the real one in all of these calls. The mutex
// guards only the test_store pointer, not the work done by a store.
std::mutex store_mutex;
std::shared_ptr<KeyStore> test_store;

}  // namespace

std::shared_ptr<KeyStore> key_store() {
  {
    std::lock_guard lock(store_mutex);
    if (test_store) return test_store;
  }
  return secret_service_store();
}

void set_key_store_for_testing(std::shared_ptr<KeyStore> store) {
  std::lock_guard lock(store_mutex);
  test_store = std::move(store);
}

std::optional<FoundKey> find_key() {
  auto stored = key_store()->load();
  // A store that fails, has no key or holds a blank one is treated alike: the environment is tried
  // and no error is reported.
  if (stored.ok() && *stored) {
    std::string trimmed = util::unicode::trim(util::unicode::sanitize_utf8(**stored));
    if (!trimmed.empty()) return FoundKey{std::move(trimmed), KeySource::Store};
  }
  const char* env = std::getenv(kKeyVariable);
  if (!env) return std::nullopt;
  std::string_view value(env);
  if (!util::unicode::is_valid_utf8(value) || !util::unicode::has_non_white_space(value)) {
    return std::nullopt;
  }
  return FoundKey{std::string(value), KeySource::Environment};
}

std::optional<std::string> key() {
  auto found = find_key();
  if (!found) return std::nullopt;
  return std::move(found->text);
}

util::Status save_key(std::string_view key) {
  std::string trimmed = util::unicode::trim(key);
  if (trimmed.empty()) return util::Error("the key is empty");
  return key_store()->store(trimmed);
}

util::Status forget_key() {
  return key_store()->remove();
}

}  // namespace claude
