// The preview overlay: the large stage of the previewed item (its picture, its video, or a card
// for links and notes), the paging strip that takes over while the user swipes, the backdrop and
// the chrome. Drawn every frame from the preview's state (`PreviewState`), which remembers what
// the stage showed last, and the preview overlay's frame record (`PreviewOverlayFrame`): the
// frame's state is settled first (`settle_preview`), then drawn (`draw_preview`). What the user
// does goes to the record's `Send`, and on the video stage to its `media_send`. Sizes are
// logical pixels.
#pragma once

#include "kit/element.h"
#include "library/records.h"
#include "ui/media/preview_state.h"
#include "ui/overlays/preview_frame.h"
#include "ui/overlays/preview_overlay_frame.h"

namespace overlays {

// The preview overlay of `item` in a body of `width` × `height` during `transition`; a video
// plays only where the window is given. settle_preview, then draw_preview; `wants_frame` is set
// while the stage moves.
kit::Element render_preview(media::PreviewState& preview, const PreviewOverlayFrame& view,
                            const records::ItemPtr& item,
                            const media::PreviewTransition& transition, float width, float height,
                            kit::Window* window, kit::App& app, bool& wants_frame);
// The preview overlay of a settled `frame`; it changes nothing of the preview's state. `app` is
// read by the video stage.
kit::Element draw_preview(const media::PreviewState& preview, const PreviewOverlayFrame& view,
                          const PreviewFrame& frame, kit::App& app);

}  // namespace overlays
