// Library windows and the system-wide start: opening and finding library windows, the drop
// ring and the shelf, the three global hot keys, the status item and its menu, launch at login,
// and the demo start that opens one panel at launch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/capture/ring.h"
#include "ui/capture/shelf.h"
#include "ui/core/prefs.h"
#include "ui/desktop/status_item.h"
#include "ui/model/library_model.h"

namespace lib {

// Every library window: its title, size, minimum size and whether it takes the keyboard.
kit::WindowOptions library_window_options(bool demo);

// Opens one library window over the model; the window's root view is a shell::Shell.
kit::Window& open_main_window(kit::App& app, const kit::Entity<model::LibraryModel>& model);
// The first library window, brought forward; a new one when none is open.
kit::Window& show_library(kit::App& app);
// When no library window is open and the model exists, opens one.
void reopen(kit::App& app);

// Hot-key ids and their keys (key code, modifier mask).
inline constexpr uint32_t kLauncherHotkey = 1;
inline constexpr uint32_t kShelfHotkey = 2;
inline constexpr uint32_t kPinShelfHotkey = 3;

// Starts the ring and the shelf; with `register_system`, also the hot keys, the status item
// and the preference observer.
void start_system(kit::App& app, bool register_system);
void apply_hotkeys(kit::App& app);
void apply_status_item(kit::App& app);
// Applies the changes of the watched preferences since `kept`, then keeps the current ones.
bool watch_prefs(prefs::Prefs& kept, kit::App& app);
void handle_hotkey(uint32_t id, kit::App& app);
void handle_status_choice(desktop::StatusChoice choice, kit::App& app);
// The demo start, given the whole value of VELLORAN_DEMO.
void start_demo(const std::string& value, kit::App& app);
// The hot keys another application held at the last apply_hotkeys.
std::vector<uint32_t> taken_hotkeys(const kit::App& app);

// The ids of hot keys that the system refused; replaced by every apply_hotkeys.
struct TakenHotkeys {
  std::vector<uint32_t> ids;
};

// The ring's and the shelf's controllers, when they could be started.
struct RingHandle {
  kit::Entity<ring::RingController> controller;
};
struct ShelfHandle {
  kit::Entity<shelf::ShelfController> controller;
};

// A number of 64 bits: an optional "+" then decimal digits only.
std::optional<uint64_t> parse_slot(const std::string& text);

}  // namespace lib
