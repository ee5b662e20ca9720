// The content card's body around the preview: the workspace, the preview, or both under the
// open or close transition with its flying picture. Rebuilt every frame from the preview's state,
// which it advances first (the video slot, the strip's motion, the transition), and from what it
// reads of the window (`PreviewBodyFrame`, which the window's Shell makes once a frame, with the
// pieces it draws: the workspace and the preview overlay's). Sizes are logical pixels.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "kit/element.h"
#include "library/records.h"
#include "ui/core/frame.h"
#include "ui/core/theme.h"
#include "ui/media/preview_flight.h"
#include "ui/media/preview_state.h"
#include "ui/media/video_sync.h"

namespace media {

// The preview overlay's pieces the body draws. The overlay comes later in the order of the ui/
// areas (it carries the item toolbar), so the Shell hands them in.
struct PreviewOverlay {
  // The preview overlay of `item` in a body of `width` × `height` during `transition`; a video
  // plays only where the window is given.
  std::function<kit::Element(const records::ItemPtr& item, const PreviewTransition& transition,
                             float width, float height, kit::Window* window)>
      stage;
  // The card that stands for a note, or an item without a thumbnail, `scale` times its size.
  std::function<kit::Element(const records::Item& item, const theme::Theme& theme, float width,
                             float scale)>
      card;
  // The corner buttons and the dock over the preview of the item at `index` of `count`;
  // `strip` while the strip moves.
  std::function<std::pair<kit::Element, kit::Element>(
      const records::ItemPtr& item, size_t index, size_t count,
      const std::optional<StripInfo>& strip, const theme::Theme& theme, float opacity)>
      chrome;
};

// What the body reads of the window in one frame besides the preview's state.
struct PreviewBodyFrame {
  // The library snapshot, the theme and whether animations run.
  core::Frame frame;
  // What the flying picture reads (the workspace's size among it).
  preview_flight::FlightFrame flight;
  // The items the preview pages through, in the workspace's order.
  const std::vector<records::ItemPtr>& items;
  // The progress a demo window holds its opening transition at (preview_demo.h), if it does.
  std::optional<float> held;
  // Where the video slot's late news goes.
  VideoReplies replies;
  // The workspace body, drawn only where the body shows it.
  std::function<kit::Element()> workspace;
};

// The body of one frame, and whether it asks for the next frame (a strip in motion, a
// transition, a video that wants frames).
struct PreviewBody {
  kit::Element element;
  bool wants_frame = false;
};

// The content card's body: the workspace or the preview, and the transition between them.
// Advances `preview` for this frame first; `app` is read for the video tools and the images'
// cache (the large picture no longer shown leaves it).
PreviewBody render_preview_body(PreviewState& preview, const PreviewBodyFrame& frame,
                                const PreviewOverlay& overlay, kit::Window& window, kit::App& app);

}  // namespace media
