// What the overlay slot's menus, the collection picker and the keyboard-shortcuts and
// picture-text sheets read of the library window in one frame, besides the overlay layer's own
// `OverlayState` (the hovered menu row, the picker's state): the window's frame record, the
// route, the view mode, whether the info panel shows, the sheets' scroll handles, and the
// window's `Send` for what the user does. The window's Shell makes it (`Shell::slot_frame`); it
// refers to the Shell's route and overlay layer, so it lives no longer than the frame's drawing.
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
  // The picture-text sheet keeps clear of the info panel while it shows.
  bool info_visible = false;
  kit::ScrollHandle shortcuts_scroll;
  kit::ScrollHandle picture_text_scroll;
  Send send;
};

}  // namespace overlays
