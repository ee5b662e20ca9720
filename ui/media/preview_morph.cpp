// The start of the preview's open and close transitions, and where their picture flies.
#include "ui/media/preview_morph.h"

#include <algorithm>

#include "ui/media/preview_geometry.h"

namespace preview_flight {

// Worked out again on each call from the frame's sizes and tile lookup, so the goal follows a
// resized window or a moved tile while the start in fx.rect stays fixed.
Flight target(const preview_fx::PreviewFx& fx, const FlightFrame& frame) {
  const kit::Bounds stage =
      preview_geometry::stage_rect(fx.aspect, frame.workspace_size, frame.content);
  if (!fx.closing) return {stage, 0, 1};
  if (fx.from_tile) {
    // from_tile only records that a tile showed when the transition began. It may have gone out of
    // view since, and then the flight ends at the shrunk, faded stage below.
    if (const std::optional<views::TileRect> tile = frame.tile_rect(fx.item_id)) {
      return {tile->rect, tile->radius, tile->opacity};
    }
  }
  return {preview_geometry::shrink(stage, kZoomFrom), 0, 0};
}

Flight at(const preview_fx::PreviewFx& fx, const preview_fx::Sample& sample, const Flight& to) {
  Flight f;
  f.rect = preview_geometry::lerp(fx.rect, to.rect, sample.curve);
  f.rect.size.width = std::max(f.rect.size.width, 1.0f);
  f.rect.size.height = std::max(f.rect.size.height, 1.0f);
  f.radius = std::max(fx.radius + (to.radius - fx.radius) * sample.curve, 0.0f);
  f.opacity = fx.opacity + (to.opacity - fx.opacity) * sample.motion;
  return f;
}

}  // namespace preview_flight

namespace media {

std::optional<preview_fx::PreviewFx> begin_preview_morph(PreviewState& preview,
                                                         const preview_flight::FlightFrame& frame,
                                                         bool closing, const std::string& id,
                                                         kit::Instant now) {
  const records::ItemPtr item = frame.library->entry(id);
  if (!item) return std::nullopt;
  preview_fx::PreviewFx fx;
  fx.item_id = id;
  fx.closing = closing;
  fx.start = now;
  if (item->kind != records::ItemKind::Text) {
    // Without a thumbnail the aspect stays 1 and the stage is square. A 1600 × 900 thumbnail gives
    // 1.78, and a height of 0 counts as 1.
    if (const auto thumb = frame.model.thumb(id)) {
      fx.picture = thumb->path.string();
      fx.aspect = static_cast<float>(thumb->width) / std::max<float>(thumb->height, 1);
    }
  }
  const kit::Bounds stage =
      preview_geometry::stage_rect(fx.aspect, frame.workspace_size, frame.content);
  // The lookup is skipped for an item without a picture, so a note zooms even while its tile is
  // visible.
  const std::optional<views::TileRect> tile = fx.picture ? frame.tile_rect(id) : std::nullopt;
  fx.from_tile = tile.has_value();
  if (closing) {
    fx.rect = stage;
    fx.start_fade_a = fx.start_fade_b = 1;
  } else if (tile) {
    fx.rect = tile->rect;
    fx.radius = tile->radius;
  } else {
    fx.rect = preview_geometry::shrink(stage, preview_flight::kZoomFrom);
    fx.opacity = 0;
  }
  // A transition still running hands over what it shows now, so that turning back half-way
  // goes on without a jump.
  if (preview.preview_fx) {
    // Moved out and cleared, so the caller has to store the returned transition. The early return
    // for a missing item comes before this and leaves the running one in place.
    const preview_fx::PreviewFx running = std::move(*preview.preview_fx);
    preview.preview_fx.reset();
    const preview_fx::Sample sample = running.sample(fx.start);
    fx.start_fade_a = sample.fade_a;
    fx.start_fade_b = sample.fade_b;
    // A different item takes over just the fades; its flight keeps the start set above, because
    // the running rectangle belongs to another picture.
    if (running.item_id == id) {
      const preview_flight::Flight flown =
          preview_flight::at(running, sample, preview_flight::target(running, frame));
      fx.rect = flown.rect;
      fx.radius = flown.radius;
      fx.opacity = flown.opacity;
    }
  }
  return fx;
}

}  // namespace media
