// What the system-wide parts can do on the running desktop, for Settings to tell the user: each
// one that cannot work has been logged once; the rest of the application works regardless.
#pragma once

namespace desktop {

struct Capabilities {
  bool x11 = false;                 // running on an X server (X11 or XWayland)
  bool hotkeys = false;             // global hot keys can be grabbed
  bool tray = false;                // a tray host shows the status item
  bool pointer_watch = false;       // drags and presses in other applications are seen
  bool translucent_panels = false;  // a compositing manager runs; else panels draw opaque
};

Capabilities capabilities();

}  // namespace desktop
