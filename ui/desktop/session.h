// How the running application presents itself to this desktop: the desktop entry it belongs to
// ("velloran.desktop", for the task bar's icon and name) and what ends it.
#pragma once

#include <functional>

namespace kit {
class App;
}

namespace desktop {

// Before the Qt application is made: in a Wayland session with XWayland, asks Qt for X11 (the
// hot keys, the pointer watch and the panels need it), unless QT_QPA_PLATFORM chooses already.
void prefer_x11();

// Names the desktop entry and quits `app` through `quit` when its last window closes, unless the
// program can still be reached without windows: through its tray item, or through a system-wide
// key it holds (the launcher's or the shelf's). `app` must outlive the event loop.
void join_session(kit::App& app, std::function<void(kit::App&)> quit);

}  // namespace desktop
