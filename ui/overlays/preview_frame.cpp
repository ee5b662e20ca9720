// The preview overlay's state for one frame, settled before it is drawn: the strip's pages and
// their pictures, the video stage, the picture stage's morph and pictures, and the chrome's.
#include "ui/overlays/preview_frame.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "kit/app.h"
#include "kit/clock.h"
#include "ui/media/preview_geometry.h"
#include "ui/overlays/preview_chrome.h"
#include "ui/overlays/preview_controls.h"
#include "ui/overlays/preview_easing.h"
#include "ui/views/body.h"

namespace overlays {

namespace {

// The frame's morph between items.
constexpr double kMorphMs = 280;
// The scale strip pages lose at full motion.
constexpr float kStripShrink = 0.22f;

kit::Size lerp_size(kit::Size a, kit::Size b, float t) {
  return {a.width + (b.width - a.width) * t, a.height + (b.height - a.height) * t};
}

// Text items count as cards even when they have a thumbnail; anything else is a card only while
// its thumbnail is missing. Past a false result the thumbnail may be dereferenced.
bool is_card(const records::Item& item, const std::shared_ptr<const thumbs::Thumb>& thumb) {
  return item.kind == records::ItemKind::Text || !thumb;
}

// The strip's pages within the visible span, the previewed one with its large picture; their
// pictures are the frame's.
StripFrame settle_strip(media::PreviewState& preview, const PreviewOverlayFrame& view,
                        const PreviewFrame& frame, kit::Instant now, kit::App& app) {
  const std::vector<records::ItemPtr>& items = *frame.items;
  StripFrame strip;
  strip.page_width = preview.strip->page_width;
  // `frame.count` is at least 1, so the upper bound stays at 0 for an empty route instead of
  // wrapping round.
  strip.position =
      preview.strip->strip.position(strip.page_width, now, static_cast<float>(frame.count - 1));
  strip.scale = 1 - kStripShrink * frame.motion;
  if (items.empty()) return strip;
  const float p = strip.position;
  // Half the visible span in pages, with half a page more because positions refer to page centres.
  // With an area and page width of 1000 and full motion, the scale is 0.78 and half is 500 / 780 +
  // 0.5, about 1.14; at position 3 that takes pages 1 to 5.
  const float half = (frame.area.width / 2) / (strip.page_width * strip.scale) + 0.5f;
  const auto first = static_cast<long long>(std::max(std::floor(p - half), 0.0f));
  const auto last = std::min(static_cast<long long>(std::ceil(p + half)),
                             static_cast<long long>(items.size()) - 1);
  for (long long i = first; i <= last; ++i) {
    StripPage page{static_cast<size_t>(i), items[static_cast<size_t>(i)], nullptr, {}};
    page.thumb = view.model.thumb(page.item->id);
    if (is_card(*page.item, page.thumb)) {
      // The drawing picks a card by the missing thumbnail, so a text item's own one has to be
      // dropped here.
      page.thumb.reset();
    } else {
      page.picture = page.thumb->path.string();
      if (page.item->id == frame.item->id) {
        if (auto large = preview_picture(view.library_model, page.item->id, app)) {
          page.picture = large->string();
        }
      }
      // Recorded after the large picture may have replaced the thumbnail, so only the path really
      // drawn is entered for the item.
      preview.pictures_now[page.picture] = page.item->id;
    }
    strip.pages.push_back(std::move(page));
  }
  return strip;
}

// The picture stage: the frame morphs from its size at the last change of item, and the large
// picture comes after warming the neighbours' previews. The stage's pictures are the frame's;
// frames are asked for while the morph runs.
PictureFrame settle_picture(media::PreviewState& preview, const PreviewOverlayFrame& view,
                            PreviewFrame& frame, std::optional<size_t> found, kit::Instant now,
                            kit::App& app) {
  // The caller must have ruled out cards: the thumbnail is dereferenced unchecked. `staged_id`
  // tells a first staging, a change of item and a repeated frame of the same item apart, and
  // `generation` stays 0 until the first change, which keeps the stage still while the preview has
  // only opened.
  const records::ItemPtr& item = frame.item;
  const thumbs::Thumb& thumb = *frame.thumb;
  const kit::Size fitted = preview_geometry::fit_pixels(thumb.width, thumb.height, frame.area);
  media::PreviewStage& st = preview.preview_stage;
  float eased = 1;
  if (st.morph_start) {
    // The lower bound keeps a start time later than `now` from giving negative progress. Halfway,
    // 140 ms of 280 gives 0.5 to the easing; from 280 ms on it returns exactly 1, which ends the
    // requests for frames.
    const double elapsed = std::max(0.0, kit::to_milliseconds(now - *st.morph_start));
    eased =
        overlays::ease_in_out_long_landing(static_cast<float>(std::min(elapsed / kMorphMs, 1.0)));
  }
  // Taken before the branches below overwrite `from` and `to`, since a change of item needs the
  // size the previous morph had reached.
  const kit::Size current = st.morph_start ? lerp_size(st.from, st.to, eased) : fitted;
  const std::string thumb_path = thumb.path.string();
  if (!st.staged_id) {
    st = media::PreviewStage{};
    st.staged_id = item->id;
    st.morph_start = now;
    st.from = st.to = fitted;
    st.picture = thumb_path;
  } else if (*st.staged_id != item->id) {
    // Any change of item makes the generation non-zero, which is what lets the stage move.
    st.generation = st.morph_start ? st.generation + 1 : 1;
    // The outgoing picture must be saved before `picture` is overwritten two lines on; the drawing
    // slides it out.
    st.previous_picture = st.picture;
    st.staged_id = item->id;
    st.picture = thumb_path;
    st.morph_start = now;
    // A step during a running morph carries on from the size on screen. If the width was halfway
    // from 400 to 800, the new morph starts at 600 rather than jumping.
    st.from = current;
    st.to = fitted;
    // The progress computed above belonged to the previous morph; the new one starts in this very
    // frame.
    eased = 0;
  } else {
    st.picture = thumb_path;
    // The same item may be fitted anew when the area or its thumbnail changes, so a running morph
    // heads for the new size. Before any change of item there is nothing to morph from, and both
    // ends follow.
    st.to = fitted;
    if (st.generation == 0) st.from = fitted;
  }
  std::optional<std::filesystem::path> large =
      found ? preview_picture_warm(view.library_model, *frame.items, *found, app)
            : preview_picture(view.library_model, item->id, app);
  st.large_picture.reset();
  // When the model's preview is the thumbnail file itself, no large picture is set, so the same
  // file isn't layered twice.
  if (large && *large != thumb.path) st.large_picture = large->string();
  preview.pictures_now[thumb_path] = item->id;
  if (st.large_picture) {
    preview.large_picture_now = st.large_picture;
    preview.pictures_now[*st.large_picture] = item->id;
  }

  PictureFrame picture;
  picture.fitted = fitted;
  picture.eased = eased;
  picture.still = st.generation == 0 || !view.frame.animations_on;
  picture.size = picture.still ? fitted : lerp_size(st.from, st.to, eased);
  // Only a moving stage asks for another frame; a still one would otherwise keep the window
  // redrawing for an opening that shows no motion.
  if (!picture.still && eased < 1) frame.wants_frame = true;
  return picture;
}

}  // namespace

std::optional<media::StripInfo> strip_info(const PreviewFrame& frame) {
  if (!frame.strip) return std::nullopt;
  return media::StripInfo{frame.items, frame.strip->position, frame.motion};
}

PreviewFrame settle_preview(media::PreviewState& preview, const PreviewOverlayFrame& view,
                            const records::ItemPtr& item,
                            const media::PreviewTransition& transition, float width, float height,
                            kit::Window* window, kit::App& app) {
  const kit::Instant now = app.now();
  // Drawing skips the slide-in of the item the preview opened on. Once another item is shown the
  // mark is gone, so coming back to the first one slides it in too.
  if (preview.opened_on && *preview.opened_on != item->id) preview.opened_on.reset();

  PreviewFrame frame;
  frame.item = item;
  frame.transition = transition;
  frame.area = preview_geometry::stage_area(width, height);
  // Points at the list behind `view` without copying it, so the frame must not outlive that list.
  frame.items = &view.items;
  frame.count = std::max<size_t>(frame.items->size(), 1);
  const std::optional<size_t> found = views::position_of(*frame.items, item->id);
  // An item missing from the route shows index 0, while `found` stays empty so that the picture
  // stage doesn't warm the neighbours of an unrelated position.
  frame.index = found.value_or(0);
  frame.motion = preview.strip ? preview.strip->motion : 0;
  frame.thumb = view.model.thumb(item->id);

  // The strip excludes the other stages: while it is there, neither the video nor the morph is
  // settled. `settle_strip` reads the item, area, items, count and motion set above.
  if (preview.strip) {
    frame.strip = settle_strip(preview, view, frame, now, app);
  } else {
    if (window) {
      kit::Cell<std::optional<kit::Size>> picture_size;
      std::optional<std::string> poster;
      if (frame.thumb) {
        picture_size.set(kit::Size{static_cast<float>(frame.thumb->width),
                                   static_cast<float>(frame.thumb->height)});
        poster = frame.thumb->path.string();
      }
      frame.video = media::settle_video_stage(preview, *item, picture_size, poster,
                                              frame.area.width, frame.area.height, *window);
      if (frame.video) frame.poster = std::move(poster);
    }
    // Without a window no video is settled, so a video with a thumbnail comes through here as a
    // still picture.
    if (!frame.video && !is_card(*item, frame.thumb)) {
      frame.picture = settle_picture(preview, view, frame, found, now, app);
    }
  }
  // Has to follow the strip's settling, because `strip_info` reads its position from the frame.
  record_scrub_pictures(preview, view.model, strip_info(frame));
  return frame;
}

}  // namespace overlays
