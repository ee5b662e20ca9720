// The application's run after the command line: the UI application, its assets and its event
// loop, with the launch sequence once the loop has started.
#pragma once

#include "app/start.h"

namespace app {

// Runs the application until it quits: 0 after an ordinary quit, 1 when the library could not
// be opened (no window opened then). When another process already runs on the same library
// folder, asks it to show its library window and returns 0 at once, without opening anything.
int run_app(const LaunchOptions& options);

}  // namespace app
