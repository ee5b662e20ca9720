// System-wide hot keys: registration by id, and the channel of pressed ids. This desktop offers
// no global hot-key service yet, so registrations are only kept (and tests may refuse some).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/core/channel.h"

namespace macos {

// The ids of system-wide hot keys; only these reach the receiver.
inline constexpr uint32_t kHotkeySignature = 0x76'6c'72'6e;  // "vlrn"

// On the first call, the receiver of pressed hot-key ids; nothing on later calls, and nothing
// while this desktop offers no global hot keys.
std::optional<channel::Receiver<uint32_t>> hotkey_events();
// Drops any registration of `id`, then registers the key; false when the system refuses it.
bool register_hotkey(uint32_t id, uint32_t key_code, uint32_t modifiers);
void unregister_hotkey(uint32_t id);
// The ids registered now, in no order (for tests).
std::vector<uint32_t> registered_hotkeys();
// Ids that the system refuses, standing in for another application that holds them (tests).
void set_refused_hotkeys_for_testing(std::vector<uint32_t> ids);

}  // namespace macos
