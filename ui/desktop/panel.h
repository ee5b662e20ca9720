// Floating panels over other applications (the launcher, the shelf, the drop rail): a kit panel
// window shown, moved and hidden on a later turn of the main loop, with or without the keyboard
// focus. Rectangles are in kit's screen coordinates (logical px, origin at the primary screen's
// top-left, y down). Without a compositing manager a transparent panel cannot show what lies
// under it: it is drawn opaque, its rounded corners cut by a window mask.
#pragma once

#include <optional>

#include "kit/geometry.h"

namespace kit {
class Window;
}

namespace desktop {

// How far the panel's visible box lies inside its window on each side (px), for a panel that
// leaves room around its box for a shadow.
struct PanelInsets {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

class Panel {
 public:
  // Wraps a kit window; `corner_radius` is the radius of the panel's own rounded box, used for
  // the mask without compositing (0: none). Nothing when the window has no native window.
  static std::optional<Panel> of(kit::Window& window, float corner_radius = 0);
  // The same for a box `insets` inside the window: without compositing, the mask keeps only
  // that box.
  static std::optional<Panel> of(kit::Window& window, float corner_radius, PanelInsets insets);

  // Deferred: moves and resizes the panel.
  void set_frame(const kit::Bounds& frame) const;
  // Deferred: places the panel and brings it to the front. Without `take_key` the panel shows
  // passive: the active window keeps the focus and a click on the panel does not take it,
  // unless the click focuses one of the panel's text fields (then the panel takes the keys).
  void show(const kit::Bounds& frame, bool take_key) const;
  // Deferred: takes the panel off the screen.
  void hide() const;
  // Deferred: a passive panel takes the keyboard focus (its search field was clicked).
  void take_focus() const;
  // Asks for a fresh frame of the panel's content.
  void refresh() const;

  kit::Window& window() const { return *window_; }

 private:
  Panel(kit::Window& window, float radius, PanelInsets insets = {})
      : window_(&window), radius_(radius), insets_(insets) {}
  kit::Window* window_;
  float radius_;
  PanelInsets insets_;
};

// True when panels are drawn translucent (a compositing manager runs); logged once when not.
bool panels_translucent();

}  // namespace desktop
