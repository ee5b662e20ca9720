#include "ui/desktop/hotkeys.h"

#include <mutex>
#include <set>

#include "ui/core/log_target.h"

namespace macos {

namespace {

// The status the system gives a hot key that another application holds.
constexpr int kHotkeyTaken = -9878;

struct Registry {
  std::mutex mutex;
  std::set<uint32_t> registered;
  std::set<uint32_t> refused;
};

Registry& registry() {
  static Registry r;
  return r;
}

auto logger() {
  return lib::log_target("velloran::macos");
}

}  // namespace

std::optional<channel::Receiver<uint32_t>> hotkey_events() {
  // This desktop offers no global hot-key service yet, so the handler is never installed.
  return std::nullopt;
}

bool register_hotkey(uint32_t id, uint32_t key_code, uint32_t modifiers) {
  std::lock_guard lock(registry().mutex);
  registry().registered.erase(id);
  if (registry().refused.count(id)) {
    logger()->warn("hotkeys: {}/{} is taken ({})", key_code, modifiers, kHotkeyTaken);
    return false;
  }
  registry().registered.insert(id);
  return true;
}

void unregister_hotkey(uint32_t id) {
  std::lock_guard lock(registry().mutex);
  registry().registered.erase(id);
}

std::vector<uint32_t> registered_hotkeys() {
  std::lock_guard lock(registry().mutex);
  return {registry().registered.begin(), registry().registered.end()};
}

void set_refused_hotkeys_for_testing(std::vector<uint32_t> ids) {
  std::lock_guard lock(registry().mutex);
  registry().refused = {ids.begin(), ids.end()};
}

}  // namespace macos
