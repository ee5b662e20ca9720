// The launch sequence: what the running application builds once its event loop has started,
// from the theme to the first library window, and the application-wide Quit and NewWindow.
#pragma once

#include "app/start.h"
#include "kit/app.h"

namespace app {

// The environment variable that makes a run quit once its first window has drawn its first
// frame (tests and benchmarks); it then logs "first frame: {} rows of {} items".
inline constexpr const char* kExitAfterFirstFrameEnv = "VELLORAN_EXIT_AFTER_FIRST_FRAME";

// Builds the running application in its fixed order. False when the library cannot be opened:
// the failure line is written and the application is asked to quit before any window opens.
bool launch(const LaunchOptions& options, kit::App& app);

// Application-wide handler of NewWindow (Quit's is `handle_quit`, app/quit.h).
void handle_new_window(kit::App& app);
// A later start on this library handed over to this process: logs "later start: showing the
// library window" and brings a library window forward (a new one when none is open).
void handle_later_start(kit::App& app);

}  // namespace app
