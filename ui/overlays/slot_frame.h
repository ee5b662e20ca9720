// What the overlay slot's menus, the collection picker and the keyboard-shortcuts sheet read of
// the library window in one frame, besides the overlay layer's own `OverlayState` (the hovered
// menu row, the picker's state): the window's frame record, the route, the view mode, the
// shortcuts sheet's scroll handle, and the window's `Send` for what the user does. The window's
// Shell makes it (`Shell::slot_frame`); it refers to the Shell's route and overlay layer, so it
// lives no longer than the frame's drawing.
#pragma once

#include "kit/scroll.h"
#include "ui/core/frame.h"
#include "ui/overlays/overlay_commands.h"
#include "ui/overlays/overlay_state.h"
#include "ui/views/body_state.h"
#include "ui/views/route.h"

namespace overlays {

struct SlotFrame {
  core::Frame frame;
  const views::Route& route;
  views::ViewMode view_mode = views::ViewMode::Cards;
  const OverlayState& overlay;
  kit::ScrollHandle shortcuts_scroll;
  Send send;
};

}  // namespace overlays
