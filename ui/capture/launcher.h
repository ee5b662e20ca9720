// The launcher: the search panel opened by its hot key, kept as an application global. It only
// keeps its state for now; nothing of it shows on screen yet.
#pragma once

#include <string>

#include "kit/app.h"

namespace launcher {

// The launcher panel: open or not, and its query.
struct LauncherPanel {
  bool open = false;
  std::string query;

  // Opens the panel, or closes it when it is open.
  static void toggle(kit::App& app);
  static void set_query(const std::string& text, kit::App& app);
};

}  // namespace launcher
