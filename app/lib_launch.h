// The launch sequence: what the running application builds once its event loop has started,
// from the theme to the first library window, and the application-wide Quit and NewWindow.
#pragma once

#include "app/lib_start.h"
#include "kit/app.h"
#include "ui/desktop/session.h"

namespace lib {

// The environment variable that makes a run quit once its first window has drawn its first
// frame (tests and benchmarks); it then logs "first frame: {} rows of {} items".
inline constexpr const char* kExitAfterFirstFrameEnv = "VELLORAN_EXIT_AFTER_FIRST_FRAME";

// Builds the running application in its fixed order. False when the library cannot be opened:
// the failure line is written and the application is asked to quit before any window opens.
bool launch(const LaunchOptions& options, kit::App& app);

// The one way the running program ends, whoever asks (`by`: a person through the Quit action,
// the tray's Quit or the last window closed; the session through its signals, which nothing may
// hold up with a question): the library windows' open editors commit what they hold, then the
// event loop ends.
void handle_quit(kit::App& app, desktop::QuitBy by = desktop::QuitBy::Person);
// The application-wide handler of NewWindow.
void handle_new_window(kit::App& app);
// A later start on this library handed over to this process: logs "later start: showing the
// library window" and brings a library window forward (a new one when none is open).
void handle_later_start(kit::App& app);

}  // namespace lib
