// The system-wide start: the drop rail and the shelf, the three global hot keys, the status item
// and its menu, launch at login, and the demo start that opens one panel at launch. The library
// windows themselves are ui/shell/library_window.h's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/app.h"
#include "ui/capture/rail.h"
#include "ui/capture/shelf.h"
#include "ui/core/hotkey_ids.h"
#include "ui/core/prefs.h"
#include "ui/desktop/status_item.h"

namespace app {

// Starts the rail and the shelf; with `register_system`, also the hot keys, the status item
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

// The rail's and the shelf's controllers, when they could be started.
struct RailHandle {
  kit::Entity<rail::RailController> controller;
};
struct ShelfHandle {
  kit::Entity<shelf::ShelfController> controller;
};

// A number of 64 bits: an optional "+" then decimal digits only.
std::optional<uint64_t> parse_slot(const std::string& text);

}  // namespace app
