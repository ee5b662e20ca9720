// The video stage of the preview: a frame sized to the video holding its picture, a centred
// status overlay, the bottom controls (play and pause, time, scrubber, mute) and the corner
// masks. It draws the window's one video slot (`PreviewState::video`) and keeps nothing of its
// own: each frame first settles what the stage changes (`settle_video_stage`), then draws from
// that (`draw_video_stage`), which changes nothing. What the user does on it, its listeners hand
// to the window as commands (`Send`, media_commands.h). Sizes are logical pixels.
#pragma once

#include <optional>
#include <string>

#include "kit/element.h"
#include "kit/geometry.h"
#include "kit/scroll.h"
#include "kit/video_player.h"
#include "library/records.h"
#include "ui/core/theme.h"
#include "ui/media/media_commands.h"
#include "ui/media/preview_state.h"
#include "ui/media/video_player.h"

namespace media {

// What the stage reads of the player in one frame.
struct PlayerReading {
  kit::VideoFrame frame;
  std::optional<video::Status> status;
  bool playing = false;
  bool muted = false;
  double current = 0;
  double duration = 0;
  bool duration_known = false;
};

// What the stage draws in one frame: its size and what it read of the player.
struct VideoStageFrame {
  kit::Size size;
  PlayerReading reading;
};

// The stage's part of a frame before it is drawn, or nothing when the slot is not this item's:
// `picture_size` takes the video's own size once known, frames are asked for while it plays,
// and the poster, where it shows, is counted among the frame's pictures. The arguments are
// render_video_stage's.
std::optional<VideoStageFrame> settle_video_stage(PreviewState& preview, const records::Item& item,
                                                  kit::Cell<std::optional<kit::Size>> picture_size,
                                                  const std::optional<std::string>& poster,
                                                  float width, float height, kit::Window& window);
// The stage `frame` settled, for the slot of `preview`, in `theme`; its listeners hand their
// commands to `send`. `app` is read for the video tools (whether yt-dlp is installed).
kit::Element draw_video_stage(const PreviewState& preview, const VideoStageFrame& frame,
                              kit::Hsla backdrop, const std::optional<std::string>& poster,
                              const Send& send, const theme::Theme& theme, kit::App& app);

// The video stage of `item` fitted into `width` × `height`, or nothing when the slot is not
// this item's (the preview then shows a picture). `picture_size` holds the preview picture's
// pixel size (the stage overwrites it with the video's own once known); `poster` is that
// picture's path; `backdrop` the colour behind the stage. Asks for frames while it plays.
// settle_video_stage, then draw_video_stage (with `send`, `theme` and `app`).
std::optional<kit::Element> render_video_stage(PreviewState& preview, const records::Item& item,
                                               kit::Hsla backdrop,
                                               kit::Cell<std::optional<kit::Size>> picture_size,
                                               const std::optional<std::string>& poster,
                                               float width, float height, kit::Window& window,
                                               const Send& send, const theme::Theme& theme,
                                               kit::App& app);

}  // namespace media
