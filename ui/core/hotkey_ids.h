// The three system-wide hot keys by id (the launcher, the shelf, pinning the shelf), and those
// another application held when they were last registered, which Settings ▸ Shortcuts names.
// Their keys are ui/desktop/hotkeys.h's; app/windows.cpp registers them.
#pragma once

#include <cstdint>
#include <vector>

namespace kit {
class App;
}  // namespace kit

namespace core {

// Hot-key ids.
inline constexpr uint32_t kLauncherHotkey = 1;
inline constexpr uint32_t kShelfHotkey = 2;
inline constexpr uint32_t kPinShelfHotkey = 3;

// The ids of hot keys that the system refused; replaced by every apply_hotkeys.
struct TakenHotkeys {
  std::vector<uint32_t> ids;
};

// The hot keys another application held at the last apply_hotkeys.
std::vector<uint32_t> taken_hotkeys(const kit::App& app);

}  // namespace core
