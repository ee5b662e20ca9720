// The content card's body around the preview: the strip's motion and the open or close
// transition are advanced here each frame, then the body is the workspace, the preview, or
// both under the backdrop with the flying picture on top while a transition runs.
#include "ui/media/preview_body.h"

#include <algorithm>
#include <filesystem>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/media/preview_geometry.h"
#include "ui/media/preview_morph.h"
#include "ui/views/body.h"

namespace media {

namespace {

using kit::div;
using kit::Element;

// Below this the strip's motion value counts as calm.
constexpr float kCalmMotion = 0.01f;

Element full_cover(Element child) {
  return div().absolute().inset(0).child(std::move(child));
}

// Keeps a demo window's opening transition at its held progress: the flight starts from the
// item's tile as soon as the item's thumbnail is known and the workspace under the preview has
// laid the tile out (a frame later), else it zooms in.
void hold_opening(PreviewState& preview, const PreviewBodyFrame& frame, float progress,
                  kit::Instant now, kit::App& app, bool& wants_frame) {
  if (!preview.preview) return;
  std::optional<preview_fx::PreviewFx>& fx = preview.preview_fx;
  const bool current = fx && !fx->closing && fx->item_id == *preview.preview;
  if (!current || !fx->from_tile) {
    fx.reset();
    fx = begin_preview_morph(preview, frame.flight, false, *preview.preview, app.now());
    // No tile laid out yet: one more frame, which draws the workspace under the flight.
    if (!current && fx && fx->picture && !fx->from_tile) wants_frame = true;
  }
  if (fx) fx->start = now - kit::milliseconds(progress * preview_fx::kOpenMs);
}

// Advances the preview's state for this frame, after its video slot: the strip's motion, the open
// or close transition (held in a demo window) and the large pictures' record. The transition's
// sample while it runs.
std::optional<preview_fx::Sample> advance_preview(PreviewState& preview,
                                                  const PreviewBodyFrame& frame, kit::Instant now,
                                                  kit::App& app, bool& wants_frame) {
  if (!preview.preview) {
    preview.preview_stage = {};
    preview.opened_on.reset();
  }

  // The strip's motion value follows its speed; a settled, calm strip goes.
  if (preview.strip && preview.preview) {
    preview.strip->update_motion(now);
    if (preview.strip->ended(now)) {
      preview.strip.reset();
    } else if (!preview.strip->strip.dragging() || preview.strip->motion > kCalmMotion) {
      wants_frame = true;
    }
  } else {
    preview.strip.reset();
  }

  // Only a demo window (which animates nothing of its own) holds its opening transition.
  const std::optional<float>& held = frame.held;
  if (held) hold_opening(preview, frame, *held, now, app, wants_frame);
  std::optional<preview_fx::Sample> sample;
  if (preview.preview_fx) {
    sample = preview.preview_fx->sample(now);
    const bool stale = preview.preview_fx->closing
                           ? preview.preview.has_value()
                           : (!preview.preview || *preview.preview != preview.preview_fx->item_id);
    if (stale || sample->done || (!frame.frame.animations_on && !held)) {
      preview.preview_fx.reset();
      sample.reset();
    } else if (!held) {
      wants_frame = true;
    }
  }
  preview.large_picture_last = std::move(preview.large_picture_now);
  preview.large_picture_now.reset();
  return sample;
}

// The closing item's card (when no picture flies) and chrome, fading out.
void add_closing(Element& body, const PreviewState& preview, const PreviewBodyFrame& frame,
                 const records::ItemPtr& closing, const preview_fx::Sample& sample, float opacity,
                 const PreviewOverlay& overlay) {
  const theme::Theme& t = frame.frame.theme;
  if (!preview.preview_fx->picture) {
    body.child(
        full_cover(div()
                       .size_full()
                       .flex()
                       .items_center()
                       .justify_center()
                       .overflow_hidden()
                       .pb(preview_geometry::kDockBand)
                       .opacity(opacity)
                       .child(overlay.card(*closing, t, frame.flight.workspace_size.width, 1))));
  }
  const std::vector<records::ItemPtr>& items = frame.items;
  auto [buttons, dock] =
      overlay.chrome(closing, views::position_of(items, closing->id).value_or(0),
                     std::max<size_t>(items.size(), 1), std::nullopt, t, sample.fade_b);
  body.child(std::move(buttons)).child(std::move(dock));
}

// The picture flying between its tile and the stage, with the large picture over it.
Element flying_picture(const PreviewState& preview, const PreviewBodyFrame& frame,
                       const std::string& picture, const preview_flight::Flight& flight) {
  const kit::Point origin = frame.flight.content.origin;
  auto out = div()
                 .absolute()
                 .left(flight.rect.origin.x - origin.x)
                 .top(flight.rect.origin.y - origin.y)
                 .size(flight.rect.size.width, flight.rect.size.height)
                 .rounded(flight.radius)
                 .overflow_hidden()
                 .opacity(flight.opacity)
                 .child(kit::img(picture).absolute().inset(0).size_full());
  if (preview.large_picture_now) {
    out.child(kit::img(*preview.large_picture_now).absolute().inset(0).size_full());
  }
  return out;
}

// The body while the preview opens or closes: the workspace under the backdrop, the preview
// fading in or out over it (or the closing item's card and chrome), and the flying picture on
// top.
Element transition_body(const PreviewState& preview, const PreviewBodyFrame& frame,
                        const records::ItemPtr& item, const preview_fx::Sample& sample,
                        kit::Window& window, const PreviewOverlay& overlay) {
  const theme::Theme& t = frame.frame.theme;
  const kit::Size workspace = frame.flight.workspace_size;
  const preview_fx::PreviewFx& fx = *preview.preview_fx;
  const preview_flight::Flight flight =
      preview_flight::at(fx, sample, preview_flight::target(fx, frame.flight));
  Element body = div().relative().size_full();
  body.child(full_cover(frame.workspace()));
  body.child(full_cover(div().size_full().bg(t.color(palette::kSurface)).opacity(sample.fade_a)));
  if (item) {
    media::PreviewTransition transition;
    transition.phase = fx.picture ? media::PreviewTransition::Phase::Flying
                                  : media::PreviewTransition::Phase::Fading;
    transition.stage_fade = flight.opacity;
    transition.chrome_fade = sample.fade_b;
    body.child(
        full_cover(overlay.stage(item, transition, workspace.width, workspace.height, &window)));
  } else if (const records::ItemPtr closing = frame.frame.library->entry(fx.item_id)) {
    add_closing(body, preview, frame, closing, sample, flight.opacity, overlay);
  }
  if (fx.picture) body.child(flying_picture(preview, frame, *fx.picture, flight));
  return body;
}

// The large picture of the last frame leaves the cache once the stage stops drawing it.
void evict_last_large_picture(const PreviewState& media, kit::App& app) {
  if (media.large_picture_last &&
      (!media.large_picture_now || std::filesystem::path(*media.large_picture_now) !=
                                       std::filesystem::path(*media.large_picture_last))) {
    app.images().evict(*media.large_picture_last);
  }
}

}  // namespace

PreviewBody render_preview_body(PreviewState& preview, const PreviewBodyFrame& frame,
                                const PreviewOverlay& overlay, kit::Window& window, kit::App& app) {
  const kit::Instant now = window.frame_time();
  PreviewBody out{.element = div()};
  // The video slot follows the previewed item before anything reads it.
  sync_video(preview, *frame.frame.library, frame.replies, app);
  if (video_wants_frames(preview)) out.wants_frame = true;
  const records::LibraryPtr& lib = frame.frame.library;
  const std::optional<preview_fx::Sample> sample =
      advance_preview(preview, frame, now, app, out.wants_frame);

  const records::ItemPtr item = preview.preview ? lib->entry(*preview.preview) : nullptr;
  const kit::Size workspace = frame.flight.workspace_size;
  if (!sample) {
    out.element = item ? overlay.stage(item, media::PreviewTransition{}, workspace.width,
                                       workspace.height, &window)
                       : frame.workspace();
  } else {
    out.element = transition_body(preview, frame, item, *sample, window, overlay);
  }
  evict_last_large_picture(preview, app);
  return out;
}

}  // namespace media
