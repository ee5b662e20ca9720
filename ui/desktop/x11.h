// The X11 connection the desktop glue shares with Qt, and what several parts ask of the X
// server: the root window, atoms, our own windows, the compositing manager. Every function
// answers "nothing" (or false) when the application does not run on X11 (Wayland, offscreen).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ui/core/log_target.h"

struct xcb_connection_t;
struct _XDisplay;

namespace desktop {

// Qt's own connection (xcb) and its Xlib display; null off X11.
xcb_connection_t* qt_connection();
_XDisplay* qt_display();
uint32_t root_window();

// True when the application runs on an X server.
bool on_x11();

// The atom of a name on Qt's connection; 0 off X11.
uint32_t atom(const std::string& name);

// True when a compositing manager runs (the `_NET_WM_CM_S0` selection has an owner): only
// then do transparent windows show what lies under them.
bool compositing();

// True when `window` (an X window id) was created by this process's connection to Qt.
bool created_here(uint32_t window);

// Logs `what` once per process at warning level, so Settings-like checks may call it often.
void log_unavailable_once(const std::string& what);

}  // namespace desktop
