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
  if (preview_fx) return;
  const kit::Point d = event.delta.delta;
  switch (event.touch_phase) {
    case kit::TouchPhase::Ended: {
      if (swipe.phase == SwipePhase::Paging) {
        const model::LibraryPtr lib = library(cx.app());
        const std::vector<model::ItemPtr>& items = body_items(lib);
        const std::optional<size_t> at = preview ? index_in(items, *preview) : std::nullopt;
        if (at && strip) {
          const float last = static_cast<float>(items.size() - 1);
          const auto target = static_cast<size_t>(strip->strip.release(
              strip->page_width, now, last, static_cast<float>(*at)));
          if (target != *at) {
            step_direction = target > *at ? 1.0f : -1.0f;
            // The strip shows the move; the stage starts afresh on the new item.
            preview_stage.staged_id.reset();
            preview_stage.picture.reset();
            preview_stage.morph_start.reset();
            preview_caches.remembered_stage_id = items[target]->id;
            retarget_preview(items[target]->id, cx);
            for (const auto& [id, spot] : body.spots) {
              if (id == items[target]->id) {
                scroll_into_view(spot, cx);
                break;
              }
            }
          }
        } else {
          strip.reset();
        }
        cx.notify();
      }
      swipe.phase = SwipePhase::Idle;
      swipe.quiet_until = now + kit::milliseconds(kQuietMs);
      return;
    }
    case kit::TouchPhase::Started:
      swipe.phase = SwipePhase::Deciding;
      swipe.delta = {};
      return;
    case kit::TouchPhase::Moved:
      break;
  }
  switch (swipe.phase) {
    case SwipePhase::Deciding: {
      swipe.delta = swipe.delta + d;
      const float ax = std::abs(swipe.delta.x), ay = std::abs(swipe.delta.y);
      if (ax + ay < kDecideDistance) return;
      if (ax > kHorizontalRatio * ay) {
        start_strip_drag(now, swipe.delta.x, cx);
        swipe.phase = SwipePhase::Paging;
      } else {
        swipe.phase = SwipePhase::Ignoring;
      }
      return;
    }
    case SwipePhase::Idle:
      if (!swipe.quiet_until || now >= *swipe.quiet_until) step_by_wheel(event, now, cx);
      return;
    case SwipePhase::Paging:
      if (strip) {
        strip->push(d.x, now);
        cx.notify();
      }
      return;
    case SwipePhase::Ignoring:
      return;
  }
}

void Shell::start_strip_drag(kit::Instant now, float dx, Cx& cx) {
  if (!preview) return;
  const model::LibraryPtr lib = library(cx.app());
  const std::vector<model::ItemPtr>& items = body_items(lib);
  const std::optional<size_t> at = index_in(items, *preview);
  if (!at) return;
  const float last = static_cast<float>(items.size() - 1);
  if (!strip) {
    preview_strip::StripState state;
    state.anchor = *preview;
    state.strip = preview_strip::Strip::Dragging{static_cast<float>(*at), 0, {}};
    state.last_update = now;
    state.page_width = std::max(workspace_size.width, kMinPageWidth) + kPageGap;
    strip = std::move(state);
  } else {
    const float from = strip->strip.position(strip->page_width, now, last);
    strip->strip = preview_strip::Strip::Dragging{from, 0, {}};
  }
  auto& drag = std::get<preview_strip::Strip::Dragging>(strip->strip.value);
  drag.drag = dx / (strip->page_width * (1 - preview_strip::kMotionDamping * strip->motion));
  drag.samples.emplace_back(now, dx);
  cx.notify();
}

void Shell::step_by_wheel(const kit::ScrollWheelEvent& event, kit::Instant now, Cx& cx) {
  switch (event.touch_phase) {
    case kit::TouchPhase::Ended:
      wheel.locked = true;
      wheel.delta = {};
      wheel.last = now;
      return;
    case kit::TouchPhase::Started:
      wheel.last = now;
      wheel.delta = {};
      wheel.locked = false;
      return;
    case kit::TouchPhase::Moved:
      break;
  }
  if (!wheel.last || kit::to_milliseconds(now - *wheel.last) > kWheelPauseMs) {
    wheel.locked = false;
    wheel.delta = {};
  } else if (wheel.locked) {
    wheel.last = now;
    return;
  }
  wheel.last = now;
  wheel.delta = wheel.delta + event.delta.pixels(kWheelLine);
  const float ax = std::abs(wheel.delta.x), ay = std::abs(wheel.delta.y);
  if (ax >= kWheelStep && ax > kHorizontalRatio * ay) {
    wheel.locked = true;
    step_preview(wheel.delta.x < 0 ? 1 : -1, cx);
  }
}

}  // namespace shell
