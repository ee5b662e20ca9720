// What the workspace body reads of the library window in one frame, besides its own
// `BodyState`: the window's frame record, the route and the selection, the thumbnails, the
// hovered tile, the tile the preview's morph hides, the workspace's scroll handle, and the
// window's `Send` for what the user does. The window's Shell makes it (`Shell::view_frame`);
// it refers to the Shell's route and selection, so it lives no longer than the frame's drawing.
#pragma once

#include <optional>
#include <string>

#include "kit/scroll.h"
#include "ui/core/frame.h"
#include "ui/model/library_model.h"
#include "ui/views/route.h"
#include "ui/views/selection.h"
#include "ui/views/view_commands.h"

namespace views {

struct ViewFrame {
  core::Frame frame;
  const Route& route;
  const Selection& selection;
  model::ThumbMemoPtr thumbnails;
  std::optional<std::string> hovered_tile;
  // The tile the preview's picture flies from or to: drawn hidden while it flies.
  std::optional<std::string> morphing_tile;
  // The cards', list's and timeline's scroller (the board has its own, in `BodyState`).
  kit::ScrollHandle workspace_scroll;
  Send send;
};

}  // namespace views
