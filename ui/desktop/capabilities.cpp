/*
 * Asks each desktop part for its state and returns the answers together. Nothing is kept here, so
 * each call asks again; translucency is asked about only on X11.
 */
#include "ui/desktop/capabilities.h"

#include "ui/desktop/global_mouse.h"
#include "ui/desktop/hotkeys.h"
#include "ui/desktop/panel.h"
#include "ui/desktop/status_item.h"
#include "ui/desktop/x11.h"

namespace desktop {

Capabilities capabilities() {
  Capabilities c;
  c.x11 = on_x11();
  c.hotkeys = desktop::hotkeys_available();
  c.tray = desktop::status_item_available();
  c.pointer_watch = desktop::global_mouse_available();
  c.translucent_panels = c.x11 && desktop::panels_translucent();
  return c;
}

}  // namespace desktop
