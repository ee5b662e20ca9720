// System-wide hot keys: key grabs on the X root window by id, and the channel of pressed ids.
// A key is an X key symbol with X modifier bits (units of X11's KeyPress state); the grabs also
// take the key with Caps Lock and Num Lock on. Off X11 (Wayland, tests on the offscreen
// platform) registrations are only recorded, and `hotkeys_available` says so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/core/channel.h"

namespace desktop {

// X modifier bits.
inline constexpr uint32_t kModShift = 1 << 0;
inline constexpr uint32_t kModControl = 1 << 2;
inline constexpr uint32_t kModAlt = 1 << 3;    // Mod1
inline constexpr uint32_t kModSuper = 1 << 6;  // Mod4

// A hot key's key symbol (a lower-case Latin letter's, which is the letter itself) and modifiers.
struct HotkeyKeys {
  uint32_t key;
  uint32_t modifiers;
};
// The application's keys: the launcher, the shelf, pinning the shelf.
inline constexpr HotkeyKeys kLauncherKeys{0x6b /* k */, kModSuper | kModShift};
inline constexpr HotkeyKeys kShelfKeys{0x62 /* b */, kModSuper | kModAlt};
inline constexpr HotkeyKeys kPinShelfKeys{0x70 /* p */, kModSuper | kModAlt};

// The keys as people read them, written as every key of the application is
// (`kit::Keystroke::display`): "Shift+Super+K".
std::string keys_text(const HotkeyKeys& keys);

// On the first call, the receiver of pressed hot-key ids; nothing on later calls, and nothing
// off X11 (logged once).
std::optional<channel::Receiver<uint32_t>> hotkey_events();
// Drops any registration of `id`, then grabs the key; false when another application holds
// it ("hotkeys: Shift+Super+K is taken by another program" is logged), when no key of the
// keyboard gives its symbol, or when the X server refuses it otherwise (each logged with the
// key's name).
bool register_hotkey(uint32_t id, uint32_t key, uint32_t modifiers);
void unregister_hotkey(uint32_t id);
// True when keys can be grabbed system-wide on this desktop (an X11 session).
bool hotkeys_available();

// True while at least one key is grabbed on the X server (a registration off X11 grabs none).
bool hotkeys_grabbed();
// The ids registered now, in no order (for tests and debug logs).
std::vector<uint32_t> registered_hotkeys();
// Ids that registration refuses, standing in for another application that holds them (tests).
void set_refused_hotkeys_for_testing(std::vector<uint32_t> ids);
// A fresh receiver of pressed ids for one test, whether or not `hotkey_events` was called
// before: later presses go to it alone. Nothing off X11.
std::optional<channel::Receiver<uint32_t>> hotkey_events_for_testing();

}  // namespace desktop
