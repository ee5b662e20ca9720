// The preview overlay: the large stage of the previewed item (its picture, its video, or a card
// for links and notes), the paging strip that takes over while the user swipes, the backdrop and
// the chrome. Drawn every frame from the preview's state (`PreviewState`), which remembers what
// the stage showed last: the frame's state is settled first (`settle_preview`), then drawn
// (`draw_preview`). Sizes are logical pixels.
#pragma once

#include "kit/element.h"
#include "library/records.h"
#include "ui/media/preview_state.h"
#include "ui/overlays/preview_frame.h"
#include "ui/shell/shell.h"

namespace overlays {

// The preview overlay of `item` in a body of `width` × `height` during `transition`; a video
// plays only where the window is given. settle_preview, then draw_preview.
kit::Element render_preview(shell::Shell& shell, const records::ItemPtr& item,
                            const media::PreviewTransition& transition, float width, float height,
                            kit::Window* window, shell::Shell::Cx& cx);
// The preview overlay of a settled `frame`; it changes nothing of the preview's state.
kit::Element draw_preview(shell::Shell& shell, const PreviewFrame& frame, shell::Shell::Cx& cx);

}  // namespace overlays
