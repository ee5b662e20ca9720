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
    fx = begin_preview_morph(shell, false, *shell.media.preview, app);
    // No tile laid out yet: one more frame, which draws the workspace under the flight.
    if (!current && fx && fx->picture && !fx->from_tile) shell.wants_frame = true;
  }
  if (fx) fx->start = now - kit::milliseconds(progress * preview_fx::kOpenMs);
}

}  // namespace

Element render_preview_body(Shell& shell, kit::Window& window, const PreviewOverlay& overlay,
                            Cx& cx) {
  kit::App& app = cx.app();
  const kit::Instant now = window.frame_time();
  // The video slot follows the previewed item before anything reads it.
  sync_video(shell, cx);
  if (video_wants_frames(shell.media)) shell.wants_frame = true;
  const model::LibraryPtr lib = shell.library(app);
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
  if (held) hold_opening(shell, *held, now, app);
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

  // The workspace drawn under a transition decides its own frames; the transition's, the strip's
  // and the video's requests stand whatever it decides.
  const bool more_frames = shell.wants_frame;
  const model::ItemPtr item = shell.media.preview ? lib->entry(*shell.media.preview) : nullptr;
  Element body = div();
  if (!sample) {
    body = item ? overlay.stage(item, media::PreviewTransition{}, shell.workspace_size.width,
                                shell.workspace_size.height, &window)
                : views::render_body(shell, shell.workspace_size.width,
                                     shell.workspace_size.height, window, cx);
  } else {
    const theme::Theme& t = widgets::current_theme(app);
    const preview_fx::PreviewFx& fx = *shell.media.preview_fx;
    const preview_flight::Flight flight =
        preview_flight::at(fx, *sample, preview_flight::target(fx, shell, app));
    body = div().relative().size_full();
    body.child(full_cover(views::render_body(shell, shell.workspace_size.width,
                                             shell.workspace_size.height, window, cx)));
    body.child(full_cover(div().size_full().bg(t.color(palette::kSurface)).opacity(sample->fade_a)));
    if (item) {
      media::PreviewTransition transition;
      transition.phase = fx.picture ? media::PreviewTransition::Phase::Flying
                                    : media::PreviewTransition::Phase::Fading;
      transition.stage_fade = flight.opacity;
      transition.chrome_fade = sample->fade_b;
      body.child(
          full_cover(overlay.stage(item, transition, shell.workspace_size.width,
                                   shell.workspace_size.height, &window)));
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
                                  .child(overlay.card(*closing, t, shell.workspace_size.width, 1))));
      }
      const std::vector<model::ItemPtr>& items = views::body_items(shell, lib);
      auto [buttons, dock] =
          overlay.chrome(closing, index_in(items, closing->id).value_or(0),
                         std::max<size_t>(items.size(), 1), std::nullopt, t, sample->fade_b);
      body.child(std::move(buttons)).child(std::move(dock));
    }
    if (fx.picture) {
      const kit::Point origin = shell.content_size.get().origin;
      auto picture = div()
                         .absolute()
                         .left(flight.rect.origin.x - origin.x)
                         .top(flight.rect.origin.y - origin.y)
                         .size(flight.rect.size.width, flight.rect.size.height)
                         .rounded(flight.radius)
                         .overflow_hidden()
                         .opacity(flight.opacity)
                         .child(kit::img(*fx.picture).absolute().inset(0).size_full());
      if (shell.media.large_picture_now) {
        picture.child(kit::img(*shell.media.large_picture_now).absolute().inset(0).size_full());
      }
      body.child(std::move(picture));
    }
  }
  if (more_frames) shell.wants_frame = true;
  // The large picture of the last frame leaves the cache once the stage stops drawing it.
  if (shell.media.large_picture_last &&
      (!shell.media.large_picture_now ||
       std::filesystem::path(*shell.media.large_picture_now) !=
           std::filesystem::path(*shell.media.large_picture_last))) {
    app.images().evict(*shell.media.large_picture_last);
  }
  return body;
}

}  // namespace media
