// The content card's body around the preview: the strip's motion and the open or close
// transition are advanced here each frame, then the body is the workspace, the preview, or
// both under the backdrop with the flying picture on top while a transition runs.
#include "ui/media/preview_body.h"

#include <algorithm>
#include <filesystem>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/media/preview_demo.h"
#include "ui/media/preview_flight.h"
#include "ui/media/preview_geometry.h"
#include "ui/media/preview_morph.h"
#include "ui/media/video_sync.h"
#include "ui/views/body.h"

namespace media {

namespace {

using kit::div;
using kit::Element;
using shell::Shell;

// Below this the strip's motion value counts as calm.
constexpr float kCalmMotion = 0.01f;

Element full_cover(Element child) {
  return div().absolute().inset(0).child(std::move(child));
}

// Keeps a demo window's opening transition at its held progress: the flight starts from the
// item's tile as soon as the item's thumbnail is known and the workspace under the preview has
// laid the tile out (a frame later), else it zooms in.
void hold_opening(Shell& shell, float progress, kit::Instant now, kit::App& app) {
  if (!shell.media.preview) return;
  std::optional<preview_fx::PreviewFx>& fx = shell.media.preview_fx;
  const bool current = fx && !fx->closing && fx->item_id == *shell.media.preview;
  if (!current || !fx->from_tile) {
    fx.reset();
    fx = begin_preview_morph(shell, false, *shell.media.preview, app);
    // No tile laid out yet: one more frame, which draws the workspace under the flight.
    if (!current && fx && fx->picture && !fx->from_tile) shell.wants_frame = true;
  }
  if (fx) fx->start = now - kit::milliseconds(progress * preview_fx::kOpenMs);
}

// Advances the preview's state for this frame, after its video slot: the strip's motion, the open
// or close transition (held in a demo window) and the large pictures' record. The transition's
// sample while it runs.
std::optional<preview_fx::Sample> advance_preview(Shell& shell, kit::Instant now, Cx& cx) {
  if (!shell.media.preview) {
    shell.media.preview_stage = {};
    shell.media.opened_on.reset();
  }

  // The strip's motion value follows its speed; a settled, calm strip goes.
  if (shell.media.strip && shell.media.preview) {
    shell.media.strip->update_motion(now);
    if (shell.media.strip->ended(now)) {
      shell.media.strip.reset();
    } else if (!shell.media.strip->strip.dragging() || shell.media.strip->motion > kCalmMotion) {
      shell.wants_frame = true;
    }
  } else {
    shell.media.strip.reset();
  }

  // Only a demo window (which animates nothing of its own) holds its opening transition.
  const std::optional<float> held = shell.animate ? std::nullopt : preview_demo::held(cx.entity());
  if (held) hold_opening(shell, *held, now, cx.app());
  std::optional<preview_fx::Sample> sample;
  if (shell.media.preview_fx) {
    sample = shell.media.preview_fx->sample(now);
    const bool stale =
        shell.media.preview_fx->closing
            ? shell.media.preview.has_value()
            : (!shell.media.preview || *shell.media.preview != shell.media.preview_fx->item_id);
    if (stale || sample->done || (!shell.animations_on() && !held)) {
      shell.media.preview_fx.reset();
      sample.reset();
    } else if (!held) {
      shell.wants_frame = true;
    }
  }
  shell.media.large_picture_last = std::move(shell.media.large_picture_now);
  shell.media.large_picture_now.reset();
  return sample;
}

// The closing item's card (when no picture flies) and chrome, fading out.
void add_closing(Element& body, Shell& shell, const records::LibraryPtr& lib,
                 const records::ItemPtr& closing, const preview_fx::Sample& sample, float opacity,
                 const PreviewOverlay& overlay, Cx& cx) {
  kit::App& app = cx.app();
  const theme::Theme& t = widgets::current_theme(app);
  if (!shell.media.preview_fx->picture) {
    body.child(full_cover(div()
                              .size_full()
                              .flex()
                              .items_center()
                              .justify_center()
                              .overflow_hidden()
                              .pb(preview_geometry::kDockBand)
                              .opacity(opacity)
                              .child(overlay.card(*closing, t, shell.workspace_size.width, 1))));
  }
  const std::vector<records::ItemPtr>& items = views::body_items(shell.body, shell.route, lib);
  auto [buttons, dock] =
      overlay.chrome(closing, views::position_of(items, closing->id).value_or(0),
                     std::max<size_t>(items.size(), 1), std::nullopt, t, sample.fade_b);
  body.child(std::move(buttons)).child(std::move(dock));
}

// The picture flying between its tile and the stage, with the large picture over it.
Element flying_picture(const Shell& shell, const std::string& picture,
                       const preview_flight::Flight& flight) {
  const kit::Point origin = shell.content_size.get().origin;
  auto out = div()
                 .absolute()
                 .left(flight.rect.origin.x - origin.x)
                 .top(flight.rect.origin.y - origin.y)
                 .size(flight.rect.size.width, flight.rect.size.height)
                 .rounded(flight.radius)
                 .overflow_hidden()
                 .opacity(flight.opacity)
                 .child(kit::img(picture).absolute().inset(0).size_full());
  if (shell.media.large_picture_now) {
    out.child(kit::img(*shell.media.large_picture_now).absolute().inset(0).size_full());
  }
  return out;
}

// The body while the preview opens or closes: the workspace under the backdrop, the preview
// fading in or out over it (or the closing item's card and chrome), and the flying picture on
// top.
Element transition_body(Shell& shell, const records::LibraryPtr& lib, const records::ItemPtr& item,
                        const preview_fx::Sample& sample, kit::Window& window,
                        const PreviewOverlay& overlay, Cx& cx) {
  kit::App& app = cx.app();
  const theme::Theme& t = widgets::current_theme(app);
  const preview_fx::PreviewFx& fx = *shell.media.preview_fx;
  const preview_flight::Flight flight =
      preview_flight::at(fx, sample, preview_flight::target(fx, shell, app));
  Element body = div().relative().size_full();
  body.child(full_cover(shell.render_body(window, cx)));
  body.child(full_cover(div().size_full().bg(t.color(palette::kSurface)).opacity(sample.fade_a)));
  if (item) {
    media::PreviewTransition transition;
    transition.phase = fx.picture ? media::PreviewTransition::Phase::Flying
                                  : media::PreviewTransition::Phase::Fading;
    transition.stage_fade = flight.opacity;
    transition.chrome_fade = sample.fade_b;
    body.child(full_cover(overlay.stage(item, transition, shell.workspace_size.width,
                                        shell.workspace_size.height, &window)));
  } else if (const records::ItemPtr closing = lib->entry(fx.item_id)) {
    add_closing(body, shell, lib, closing, sample, flight.opacity, overlay, cx);
  }
  if (fx.picture) body.child(flying_picture(shell, *fx.picture, flight));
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

Element render_preview_body(Shell& shell, kit::Window& window, const PreviewOverlay& overlay,
                            Cx& cx) {
  kit::App& app = cx.app();
  const kit::Instant now = window.frame_time();
  // The video slot follows the previewed item before anything reads it.
  sync_video(shell, cx);
  if (video_wants_frames(shell.media)) shell.wants_frame = true;
  const records::LibraryPtr lib = shell.library(app);
  const std::optional<preview_fx::Sample> sample = advance_preview(shell, now, cx);

  const records::ItemPtr item = shell.media.preview ? lib->entry(*shell.media.preview) : nullptr;
  Element body = div();
  if (!sample) {
    body = item ? overlay.stage(item, media::PreviewTransition{}, shell.workspace_size.width,
                                shell.workspace_size.height, &window)
                : shell.render_body(window, cx);
  } else {
    body = transition_body(shell, lib, item, *sample, window, overlay, cx);
  }
  evict_last_large_picture(shell.media, app);
  return body;
}

}  // namespace media
