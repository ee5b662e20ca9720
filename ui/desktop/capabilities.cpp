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
  c.hotkeys = macos::hotkeys_available();
  c.tray = macos::status_item_available();
  c.pointer_watch = macos::global_mouse_available();
  c.translucent_panels = c.x11 && macos::panels_translucent();
  return c;
}

}  // namespace desktop
