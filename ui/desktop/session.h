// How the running application presents itself to this desktop: the desktop entry it belongs to
// ("velloran.desktop", for the task bar's icon and name) and what ends it.
#pragma once

#include <functional>

namespace kit {
class App;
}

namespace desktop {

// Who ends the program: a person (the Quit key or menu item, the tray's Quit, the last window
// closed), or the desktop session (a logout or a session manager's SIGTERM or SIGHUP), which
// waits for no answer.
enum class QuitBy : unsigned char { Person, Session };

// The program's one way to end, run on the main thread.
using QuitFn = std::function<void(QuitBy, kit::App&)>;

// Before the Qt application is made: in a Wayland session with XWayland, asks Qt for X11 (the
// hot keys, the pointer watch and the panels need it), unless QT_QPA_PLATFORM chooses already.
void prefer_x11();

// Names the desktop entry, and ends the program through `quit`: when its last window closes,
// unless the program can still be reached without windows (through its tray item, or through a
// system-wide key it holds, the launcher's or the shelf's), and when the session sends SIGTERM
// or SIGHUP. The signal's handler only notes it; `quit` runs on the main thread, once, and a
// second signal after that ends the program at once. `app` must outlive the event loop.
void join_session(kit::App& app, QuitFn quit);

}  // namespace desktop
