// What the preview overlay, its chrome and its card stage read of the library window in one
// frame, besides the preview's own `PreviewState`: the window's frame record, the route's items,
// the library model (its thumbnails are read; the large pictures are asked of it through its
// entity), the item toolbar's part of the dock, and the window's `Send`s for what the user does
// (the video stage's own, `media_send`). The window's Shell makes it once a frame
// (`Shell::preview_overlay_frame`); it refers to the Shell's body and library model, so it lives
// no longer than the frame's drawing.
#pragma once

#include <vector>

#include "kit/entity.h"
#include "library/records.h"
#include "ui/core/frame.h"
#include "ui/info/info_frame.h"
#include "ui/media/media_commands.h"
#include "ui/model/library_model.h"
#include "ui/overlays/overlay_commands.h"

namespace overlays {

struct PreviewOverlayFrame {
  core::Frame frame;
  // The route's items, kept by the workspace body.
  const std::vector<records::ItemPtr>& items;
  const model::LibraryModel& model;
  const kit::Entity<model::LibraryModel>& library_model;
  info::ToolbarFrame toolbar;
  Send send;
  media::Send media_send;
};

}  // namespace overlays
