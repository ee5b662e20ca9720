// The content card's body around the preview: the strip's motion and the open or close
// transition are advanced here each frame, then the body is the workspace, the preview, or
// both under the backdrop with the flying picture on top while a transition runs.
#include <algorithm>
#include <filesystem>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/media/preview_demo.h"
#include "ui/media/preview_flight.h"
#include "ui/media/preview_geometry.h"
#include "ui/overlays/preview_chrome.h"
#include "ui/overlays/preview_overlay.h"
#include "ui/shell/shell.h"

namespace shell {

namespace {

using kit::div;
using kit::Element;

// Below this the strip's motion value counts as calm.
constexpr float kCalmMotion = 0.01f;

Element full_cover(Element child) {
  return div().absolute().inset(0).child(std::move(child));
}

std::optional<size_t> index_in(const std::vector<model::ItemPtr>& items, const std::string& id) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i]->id == id) return i;
  }
  return std::nullopt;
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
    fx = shell.begin_preview_morph(false, *shell.media.preview, app);
    // No tile laid out yet: one more frame, which draws the workspace under the flight.
    if (!current && fx && fx->picture && !fx->from_tile) shell.wants_frame = true;
  }
  if (fx) fx->start = now - kit::milliseconds(progress * preview_fx::kOpenMs);
}

}  // namespace

Element Shell::render_preview_body(kit::Window& window, Cx& cx) {
  kit::App& app = cx.app();
  const kit::Instant now = window.frame_time();
  // The video slot follows the previewed item before anything reads it.
  sync_video(cx);
  if (video_wants_frames()) wants_frame = true;
  const model::LibraryPtr lib = library(app);
  if (!media.preview) {
    media.preview_stage = {};
    media.opened_on.reset();
  }

  // The strip's motion value follows its speed; a settled, calm strip goes.
  if (media.strip && media.preview) {
    media.strip->update_motion(now);
    if (media.strip->ended(now)) {
      media.strip.reset();
    } else if (!media.strip->strip.dragging() || media.strip->motion > kCalmMotion) {
      wants_frame = true;
    }
  } else {
    media.strip.reset();
  }

  // Only a demo window (which animates nothing of its own) holds its opening transition.
  const std::optional<float> held = animate ? std::nullopt : preview_demo::held(cx.entity());
  if (held) hold_opening(*this, *held, now, app);
  std::optional<preview_fx::Sample> sample;
  if (media.preview_fx) {
    sample = media.preview_fx->sample(now);
    const bool stale = media.preview_fx->closing
                           ? media.preview.has_value()
                           : (!media.preview || *media.preview != media.preview_fx->item_id);
    if (stale || sample->done || (!animations_on() && !held)) {
      media.preview_fx.reset();
      sample.reset();
    } else if (!held) {
      wants_frame = true;
    }
  }
  media.large_picture_last = std::move(media.large_picture_now);
  media.large_picture_now.reset();

  // The workspace drawn under a transition decides its own frames; the transition's, the strip's
  // and the video's requests stand whatever it decides.
  const bool more_frames = wants_frame;
  const model::ItemPtr item = media.preview ? lib->entry(*media.preview) : nullptr;
  Element body = div();
  if (!sample) {
    body = item ? overlays::render_preview(*this, item, media::PreviewTransition{},
                                           workspace_size.width, workspace_size.height, &window, cx)
                : render_workspace_body(window, cx);
  } else {
    const theme::Theme& t = widgets::current_theme(app);
    const preview_fx::PreviewFx& fx = *media.preview_fx;
    const preview_flight::Flight flight =
        preview_flight::at(fx, *sample, preview_flight::target(fx, *this, app));
    body = div().relative().size_full();
    body.child(full_cover(render_body(workspace_size.width, workspace_size.height, window, cx)));
    body.child(full_cover(div().size_full().bg(t.color(palette::kSurface)).opacity(sample->fade_a)));
    if (item) {
      media::PreviewTransition transition;
      transition.phase = fx.picture ? media::PreviewTransition::Phase::Flying
                                    : media::PreviewTransition::Phase::Fading;
      transition.stage_fade = flight.opacity;
      transition.chrome_fade = sample->fade_b;
      body.child(full_cover(overlays::render_preview(*this, item, transition, workspace_size.width,
                                                     workspace_size.height, &window, cx)));
    } else if (const model::ItemPtr closing = lib->entry(fx.item_id)) {
      if (!fx.picture) {
        body.child(full_cover(div()
                                  .size_full()
                                  .flex()
                                  .items_center()
                                  .justify_center()
                                  .overflow_hidden()
                                  .pb(preview_geometry::kDockBand)
                                  .opacity(flight.opacity)
                                  .child(overlays::preview_card_stage(
                                      *this, *closing, t, workspace_size.width, 1, app))));
      }
      const std::vector<model::ItemPtr>& items = body_items(lib);
      auto [buttons, dock] = overlays::preview_chrome(
          *this, closing, index_in(items, closing->id).value_or(0),
          std::max<size_t>(items.size(), 1), std::nullopt, t, sample->fade_b, cx);
      body.child(std::move(buttons)).child(std::move(dock));
    }
    if (fx.picture) {
      const kit::Point origin = content_size.get().origin;
      auto picture = div()
                         .absolute()
                         .left(flight.rect.origin.x - origin.x)
                         .top(flight.rect.origin.y - origin.y)
                         .size(flight.rect.size.width, flight.rect.size.height)
                         .rounded(flight.radius)
                         .overflow_hidden()
                         .opacity(flight.opacity)
                         .child(kit::img(*fx.picture).absolute().inset(0).size_full());
      if (media.large_picture_now) {
        picture.child(kit::img(*media.large_picture_now).absolute().inset(0).size_full());
      }
      body.child(std::move(picture));
    }
  }
  if (more_frames) wants_frame = true;
  // The large picture of the last frame leaves the cache once the stage stops drawing it.
  if (media.large_picture_last &&
      (!media.large_picture_now || std::filesystem::path(*media.large_picture_now) !=
                                       std::filesystem::path(*media.large_picture_last))) {
    app.images().evict(*media.large_picture_last);
  }
  return body;
}

}  // namespace shell
