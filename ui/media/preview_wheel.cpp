// Wheel and trackpad over the preview: a horizontal swipe drags the paging strip and lets it
// settle on release; wheel notches (and every event while animations are off) page one item at
// a time, once per burst.
#include <algorithm>
#include <cmath>

#include "kit/window.h"
#include "ui/media/preview_strip.h"
#include "ui/shell/shell.h"

namespace shell {

namespace {

// A swipe decides its direction once it has moved this far (|x| + |y|, px).
constexpr float kDecideDistance = 4;
// Horizontal enough: |x| above this many times |y|.
constexpr float kHorizontalRatio = 1.2f;
// After a swipe ends, momentum events are ignored this long.
constexpr double kQuietMs = 1500;
// Wheel steps: a line is this many px; a step needs this much; a pause this long unlocks.
constexpr float kWheelLine = 24;
constexpr float kWheelStep = 36;
constexpr double kWheelPauseMs = 280;
// The strip's page is the workspace's width (at least this) plus the gap between pages.
constexpr float kMinPageWidth = 200;
constexpr float kPageGap = 24;

std::optional<size_t> index_in(const std::vector<model::ItemPtr>& items, const std::string& id) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i]->id == id) return i;
  }
  return std::nullopt;
}

}  // namespace

void Shell::on_preview_scroll_wheel(const kit::ScrollWheelEvent& event, Cx& cx) {
  const kit::Instant now = cx.app().now();
  if (event.delta.lines || !animations_on()) {
    step_by_wheel(event, now, cx);
    return;
  }
  if (media.preview_fx) return;
  const kit::Point d = event.delta.delta;
  switch (event.touch_phase) {
    case kit::TouchPhase::Ended: {
      if (media.swipe.phase == media::SwipePhase::Paging) {
        const model::LibraryPtr lib = library(cx.app());
        const std::vector<model::ItemPtr>& items = body_items(lib);
        const std::optional<size_t> at =
            media.preview ? index_in(items, *media.preview) : std::nullopt;
        if (at && media.strip) {
          const float last = static_cast<float>(items.size() - 1);
          const auto target = static_cast<size_t>(media.strip->strip.release(
              media.strip->page_width, now, last, static_cast<float>(*at)));
          if (target != *at) {
            media.step_direction = target > *at ? 1.0f : -1.0f;
            // The strip shows the move; the stage starts afresh on the new item.
            media.preview_stage.staged_id.reset();
            media.preview_stage.picture.reset();
            media.preview_stage.morph_start.reset();
            media.preview_caches.remembered_stage_id = items[target]->id;
            retarget_preview(items[target]->id, cx);
            for (const auto& [id, spot] : body.spots) {
              if (id == items[target]->id) {
                scroll_into_view(spot, cx);
                break;
              }
            }
          }
        } else {
          media.strip.reset();
        }
        cx.notify();
      }
      media.swipe.phase = media::SwipePhase::Idle;
      media.swipe.quiet_until = now + kit::milliseconds(kQuietMs);
      return;
    }
    case kit::TouchPhase::Started:
      media.swipe.phase = media::SwipePhase::Deciding;
      media.swipe.delta = {};
      return;
    case kit::TouchPhase::Moved:
      break;
  }
  switch (media.swipe.phase) {
    case media::SwipePhase::Deciding: {
      media.swipe.delta = media.swipe.delta + d;
      const float ax = std::abs(media.swipe.delta.x), ay = std::abs(media.swipe.delta.y);
      if (ax + ay < kDecideDistance) return;
      if (ax > kHorizontalRatio * ay) {
        start_strip_drag(now, media.swipe.delta.x, cx);
        media.swipe.phase = media::SwipePhase::Paging;
      } else {
        media.swipe.phase = media::SwipePhase::Ignoring;
      }
      return;
    }
    case media::SwipePhase::Idle:
      if (!media.swipe.quiet_until || now >= *media.swipe.quiet_until)
        step_by_wheel(event, now, cx);
      return;
    case media::SwipePhase::Paging:
      if (media.strip) {
        media.strip->push(d.x, now);
        cx.notify();
      }
      return;
    case media::SwipePhase::Ignoring:
      return;
  }
}

void Shell::start_strip_drag(kit::Instant now, float dx, Cx& cx) {
  if (!media.preview) return;
  const model::LibraryPtr lib = library(cx.app());
  const std::vector<model::ItemPtr>& items = body_items(lib);
  const std::optional<size_t> at = index_in(items, *media.preview);
  if (!at) return;
  const float last = static_cast<float>(items.size() - 1);
  if (!media.strip) {
    preview_strip::StripState state;
    state.anchor = *media.preview;
    state.strip = preview_strip::Strip::Dragging{static_cast<float>(*at), 0, {}};
    state.last_update = now;
    state.page_width = std::max(workspace_size.width, kMinPageWidth) + kPageGap;
    media.strip = std::move(state);
  } else {
    const float from = media.strip->strip.position(media.strip->page_width, now, last);
    media.strip->strip = preview_strip::Strip::Dragging{from, 0, {}};
  }
  auto& drag = std::get<preview_strip::Strip::Dragging>(media.strip->strip.value);
  drag.drag =
      dx / (media.strip->page_width * (1 - preview_strip::kMotionDamping * media.strip->motion));
  drag.samples.emplace_back(now, dx);
  cx.notify();
}

void Shell::step_by_wheel(const kit::ScrollWheelEvent& event, kit::Instant now, Cx& cx) {
  switch (event.touch_phase) {
    case kit::TouchPhase::Ended:
      media.wheel.locked = true;
      media.wheel.delta = {};
      media.wheel.last = now;
      return;
    case kit::TouchPhase::Started:
      media.wheel.last = now;
      media.wheel.delta = {};
      media.wheel.locked = false;
      return;
    case kit::TouchPhase::Moved:
      break;
  }
  if (!media.wheel.last || kit::to_milliseconds(now - *media.wheel.last) > kWheelPauseMs) {
    media.wheel.locked = false;
    media.wheel.delta = {};
  } else if (media.wheel.locked) {
    media.wheel.last = now;
    return;
  }
  media.wheel.last = now;
  media.wheel.delta = media.wheel.delta + event.delta.pixels(kWheelLine);
  const float ax = std::abs(media.wheel.delta.x), ay = std::abs(media.wheel.delta.y);
  if (ax >= kWheelStep && ax > kHorizontalRatio * ay) {
    media.wheel.locked = true;
    step_preview(media.wheel.delta.x < 0 ? 1 : -1, cx);
  }
}

}  // namespace shell
