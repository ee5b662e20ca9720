// The preview overlay's state for one frame, settled before the overlay is drawn: the route's
// items and where the previewed one stands among them, the strip's pages while it moves, the
// video stage, and the picture stage's morph between items. Settling reads the preview overlay's
// frame record (`PreviewOverlayFrame`), changes the preview's state (`PreviewState`: the stage it
// remembers, the frame's pictures, the video slot's sizes) and asks the library model for large
// pictures; the drawing (`draw_preview`) then only reads the record made here and that state.
// Sizes are logical pixels.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/geometry.h"
#include "library/records.h"
#include "library/thumbs.h"
#include "ui/media/preview_state.h"
#include "ui/media/video_stage.h"
#include "ui/overlays/preview_overlay_frame.h"

namespace overlays {

// A page of the strip: the route's item at `index`, with its picture, or without a thumbnail
// (and for notes) a card.
struct StripPage {
  size_t index = 0;
  records::ItemPtr item;
  std::shared_ptr<const thumbs::Thumb> thumb;  // nothing for a card
  std::string picture;                         // the thumbnail, or the large picture of the item
};

// The strip while the user swipes: its position in pages, a page's width, the pages' scale and
// the pages within the visible span.
struct StripFrame {
  float position = 0;
  float page_width = 0;
  float scale = 1;
  std::vector<StripPage> pages;
};

// The picture stage: the fitted size of the previewed picture, the morph's eased progress, the
// frame's size at it, and whether the frame stands still (no morph since the preview opened, or
// no animations).
struct PictureFrame {
  kit::Size fitted;
  float eased = 1;
  kit::Size size;
  bool still = true;
};

// What the overlay draws of `item` in one frame.
struct PreviewFrame {
  records::ItemPtr item;
  media::PreviewTransition transition;
  kit::Size area;                                        // the stage's
  const std::vector<records::ItemPtr>* items = nullptr;  // the route's, kept by the body
  size_t count = 1;                                      // the counter's, at least 1
  size_t index = 0;                                      // the item's among them, 0 when not there
  float motion = 0;                                      // the strip's
  std::shared_ptr<const thumbs::Thumb> thumb;            // the item's
  // One of these, or none for a card.
  std::optional<StripFrame> strip;
  std::optional<media::VideoStageFrame> video;
  std::optional<std::string> poster;  // the video's: the item's thumbnail
  std::optional<PictureFrame> picture;
  // The picture stage's morph runs: the window asks for the next frame.
  bool wants_frame = false;
};

// The strip as the chrome sees it, while it moves.
std::optional<media::StripInfo> strip_info(const PreviewFrame& frame);

// Settles the preview's state for a frame of `item` in a body of `width` × `height` during
// `transition` (the arguments of render_preview) and returns what the drawing reads; the chrome's
// pictures are counted too.
PreviewFrame settle_preview(media::PreviewState& preview, const PreviewOverlayFrame& view,
                            const records::ItemPtr& item,
                            const media::PreviewTransition& transition, float width, float height,
                            kit::Window* window, kit::App& app);

}  // namespace overlays
