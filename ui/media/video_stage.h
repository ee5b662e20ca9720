// The video stage of the preview: a frame sized to the video holding its picture, a centred
// status overlay, the bottom controls (play and pause, time, scrubber, mute) and the corner
// masks. It draws the window's one video slot (`PreviewState::video`) and keeps nothing of its
// own. Sizes are logical pixels.
#pragma once

#include <optional>
#include <string>

#include "kit/element.h"
#include "kit/geometry.h"
#include "library/model.h"
#include "ui/media/preview_state.h"
#include "ui/shell/shell.h"

namespace media {

using Cx = shell::Shell::Cx;

// The video stage of `item` fitted into `width` × `height`, or nothing when the slot is not
// this item's (the preview then shows a picture). `picture_size` holds the preview picture's
// pixel size (the stage overwrites it with the video's own once known); `poster` is that
// picture's path; `backdrop` the colour behind the stage. Asks for frames while it plays.
std::optional<kit::Element> render_video_stage(PreviewState& preview, const model::Item& item,
                                               kit::Hsla backdrop,
                                               kit::Cell<std::optional<kit::Size>> picture_size,
                                               const std::optional<std::string>& poster,
                                               float width, float height, kit::Window& window,
                                               Cx& cx);

}  // namespace media
