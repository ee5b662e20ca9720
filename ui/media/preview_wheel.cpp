// Wheel and trackpad over the preview: a horizontal swipe drags the paging strip and lets it
// settle on release; wheel notches (and every event while animations are off) page one item at
// a time, once per burst.
#include "ui/media/preview_wheel.h"

#include <algorithm>
#include <cmath>

#include "kit/clock.h"
#include "ui/media/preview_strip.h"
#include "ui/views/body.h"

namespace media {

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

// A swipe found horizontal: the strip follows it from where it stands (the previewed item's
// page, or where a settling strip is now).
WheelOutcome start_strip_drag(PreviewState& preview, const WheelFrame& frame, kit::Instant now,
                              float dx);
// A wheel notch, or any event while animations are off: pages once per burst.
WheelOutcome step_by_wheel(PreviewState& preview, const kit::ScrollWheelEvent& event,
                           kit::Instant now);

}  // namespace

WheelOutcome on_preview_scroll_wheel(PreviewState& preview, const WheelFrame& frame,
                                     const kit::ScrollWheelEvent& event, kit::Instant now) {
  if (event.delta.lines || !frame.animations_on) return step_by_wheel(preview, event, now);
  if (preview.preview_fx) return {};
  const kit::Point d = event.delta.delta;
  switch (event.touch_phase) {
    case kit::TouchPhase::Ended: {
      WheelOutcome out;
      if (preview.swipe.phase == media::SwipePhase::Paging) {
        const std::vector<records::ItemPtr>& items = frame.items;
        const std::optional<size_t> at =
            preview.preview ? views::position_of(items, *preview.preview) : std::nullopt;
        if (at && preview.strip) {
          const float last = static_cast<float>(items.size() - 1);
          const auto target = static_cast<size_t>(preview.strip->strip.release(
              preview.strip->page_width, now, last, static_cast<float>(*at)));
          if (target != *at) {
            preview.step_direction = target > *at ? 1.0f : -1.0f;
            // The strip shows the move; the stage starts afresh on the new item.
            preview.preview_stage.staged_id.reset();
            preview.preview_stage.picture.reset();
            preview.preview_stage.morph_start.reset();
            preview.preview_caches.remembered_stage_id = items[target]->id;
            out.paging = SwipedTo{items[target]->id};
          }
        } else {
          preview.strip.reset();
        }
        out.redraw = true;
      }
      preview.swipe.phase = media::SwipePhase::Idle;
      preview.swipe.quiet_until = now + kit::milliseconds(kQuietMs);
      return out;
    }
    case kit::TouchPhase::Started:
      preview.swipe.phase = media::SwipePhase::Deciding;
      preview.swipe.delta = {};
      return {};
    case kit::TouchPhase::Moved:
      break;
  }
  switch (preview.swipe.phase) {
    case media::SwipePhase::Deciding: {
      preview.swipe.delta = preview.swipe.delta + d;
      const float ax = std::abs(preview.swipe.delta.x), ay = std::abs(preview.swipe.delta.y);
      if (ax + ay < kDecideDistance) return {};
      if (ax > kHorizontalRatio * ay) {
        WheelOutcome out = start_strip_drag(preview, frame, now, preview.swipe.delta.x);
        preview.swipe.phase = media::SwipePhase::Paging;
        return out;
      }
      preview.swipe.phase = media::SwipePhase::Ignoring;
      return {};
    }
    case media::SwipePhase::Idle:
      if (!preview.swipe.quiet_until || now >= *preview.swipe.quiet_until)
        return step_by_wheel(preview, event, now);
      return {};
    case media::SwipePhase::Paging:
      if (preview.strip) {
        preview.strip->push(d.x, now);
        return {.paging = {}, .redraw = true};
      }
      return {};
    case media::SwipePhase::Ignoring:
      return {};
  }
  return {};
}

namespace {

WheelOutcome start_strip_drag(PreviewState& preview, const WheelFrame& frame, kit::Instant now,
                              float dx) {
  if (!preview.preview) return {};
  const std::vector<records::ItemPtr>& items = frame.items;
  const std::optional<size_t> at = views::position_of(items, *preview.preview);
  if (!at) return {};
  const float last = static_cast<float>(items.size() - 1);
  if (!preview.strip) {
    preview_strip::StripState state;
    state.anchor = *preview.preview;
    state.strip = preview_strip::Strip::Dragging{static_cast<float>(*at), 0, {}};
    state.last_update = now;
    state.page_width = std::max(frame.workspace_width, kMinPageWidth) + kPageGap;
    preview.strip = std::move(state);
  } else {
    const float from = preview.strip->strip.position(preview.strip->page_width, now, last);
    preview.strip->strip = preview_strip::Strip::Dragging{from, 0, {}};
  }
  auto& drag = std::get<preview_strip::Strip::Dragging>(preview.strip->strip.value);
  drag.drag = dx / (preview.strip->page_width *
                    (1 - preview_strip::kMotionDamping * preview.strip->motion));
  drag.samples.emplace_back(now, dx);
  return {.paging = {}, .redraw = true};
}

WheelOutcome step_by_wheel(PreviewState& preview, const kit::ScrollWheelEvent& event,
                           kit::Instant now) {
  WheelSteps& wheel = preview.wheel;
  switch (event.touch_phase) {
    case kit::TouchPhase::Ended:
      wheel.locked = true;
      wheel.delta = {};
      wheel.last = now;
      return {};
    case kit::TouchPhase::Started:
      wheel.last = now;
      wheel.delta = {};
      wheel.locked = false;
      return {};
    case kit::TouchPhase::Moved:
      break;
  }
  if (!wheel.last || kit::to_milliseconds(now - *wheel.last) > kWheelPauseMs) {
    wheel.locked = false;
    wheel.delta = {};
  } else if (wheel.locked) {
    wheel.last = now;
    return {};
  }
  wheel.last = now;
  wheel.delta = wheel.delta + event.delta.pixels(kWheelLine);
  const float ax = std::abs(wheel.delta.x), ay = std::abs(wheel.delta.y);
  if (ax >= kWheelStep && ax > kHorizontalRatio * ay) {
    wheel.locked = true;
    return {.paging = WheelStep{wheel.delta.x < 0 ? 1 : -1}};
  }
  return {};
}

}  // namespace

}  // namespace media
