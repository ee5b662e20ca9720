// The run of the application after the command line: settings, library, launch at login.
#pragma once

#include "ui/lib_start.h"

namespace lib {

// Marks a primary run, opens the library (exit status 1 and the failure line when it cannot
// be opened), remembers it in a primary run and applies launch at login outside demo runs.
// The library window is not built yet, so the run ends there with status 0.
int run_app(const LaunchOptions& options);

}  // namespace lib
