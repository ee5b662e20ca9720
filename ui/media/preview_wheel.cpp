// Wheel and trackpad over the preview: a horizontal swipe drags the paging strip and lets it
// settle on release; wheel notches (and every event while animations are off) page one item at
// a time, once per burst.
#include "ui/media/preview_wheel.h"

#include <algorithm>
#include <cmath>

#include "kit/clock.h"
#include "kit/window.h"
#include "ui/media/preview_strip.h"
#include "ui/views/body.h"
#include "ui/views/tile_view.h"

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
void start_strip_drag(shell::Shell& shell, kit::Instant now, float dx, Cx& cx);
// A wheel notch, or any event while animations are off: pages once per burst.
void step_by_wheel(shell::Shell& shell, const kit::ScrollWheelEvent& event, kit::Instant now,
                   Cx& cx);

}  // namespace

void on_preview_scroll_wheel(shell::Shell& shell, const kit::ScrollWheelEvent& event, Cx& cx) {
  const kit::Instant now = cx.app().now();
  if (event.delta.lines || !shell.animations_on()) {
    step_by_wheel(shell, event, now, cx);
    return;
  }
  if (shell.media.preview_fx) return;
  const kit::Point d = event.delta.delta;
  switch (event.touch_phase) {
    case kit::TouchPhase::Ended: {
      if (shell.media.swipe.phase == media::SwipePhase::Paging) {
        const records::LibraryPtr lib = shell.library(cx.app());
        const std::vector<records::ItemPtr>& items =
            views::body_items(shell.body, shell.route, lib);
        const std::optional<size_t> at =
            shell.media.preview ? views::position_of(items, *shell.media.preview) : std::nullopt;
        if (at && shell.media.strip) {
          const float last = static_cast<float>(items.size() - 1);
          const auto target = static_cast<size_t>(shell.media.strip->strip.release(
              shell.media.strip->page_width, now, last, static_cast<float>(*at)));
          if (target != *at) {
            shell.media.step_direction = target > *at ? 1.0f : -1.0f;
            // The strip shows the move; the stage starts afresh on the new item.
            shell.media.preview_stage.staged_id.reset();
            shell.media.preview_stage.picture.reset();
            shell.media.preview_stage.morph_start.reset();
            shell.media.preview_caches.remembered_stage_id = items[target]->id;
            shell.retarget_preview(items[target]->id, cx);
            for (const auto& [id, spot] : shell.body.spots) {
              if (id == items[target]->id) {
                shell.scroll_into_view(spot, cx);
                break;
              }
            }
          }
        } else {
          shell.media.strip.reset();
        }
        cx.notify();
      }
      shell.media.swipe.phase = media::SwipePhase::Idle;
      shell.media.swipe.quiet_until = now + kit::milliseconds(kQuietMs);
      return;
    }
    case kit::TouchPhase::Started:
      shell.media.swipe.phase = media::SwipePhase::Deciding;
      shell.media.swipe.delta = {};
      return;
    case kit::TouchPhase::Moved:
      break;
  }
  switch (shell.media.swipe.phase) {
    case media::SwipePhase::Deciding: {
      shell.media.swipe.delta = shell.media.swipe.delta + d;
      const float ax = std::abs(shell.media.swipe.delta.x),
                  ay = std::abs(shell.media.swipe.delta.y);
      if (ax + ay < kDecideDistance) return;
      if (ax > kHorizontalRatio * ay) {
        start_strip_drag(shell, now, shell.media.swipe.delta.x, cx);
        shell.media.swipe.phase = media::SwipePhase::Paging;
      } else {
        shell.media.swipe.phase = media::SwipePhase::Ignoring;
      }
      return;
    }
    case media::SwipePhase::Idle:
      if (!shell.media.swipe.quiet_until || now >= *shell.media.swipe.quiet_until)
        step_by_wheel(shell, event, now, cx);
      return;
    case media::SwipePhase::Paging:
      if (shell.media.strip) {
        shell.media.strip->push(d.x, now);
        cx.notify();
      }
      return;
    case media::SwipePhase::Ignoring:
      return;
  }
}

namespace {

void start_strip_drag(shell::Shell& shell, kit::Instant now, float dx, Cx& cx) {
  if (!shell.media.preview) return;
  const records::LibraryPtr lib = shell.library(cx.app());
  const std::vector<records::ItemPtr>& items = views::body_items(shell.body, shell.route, lib);
  const std::optional<size_t> at = views::position_of(items, *shell.media.preview);
  if (!at) return;
  const float last = static_cast<float>(items.size() - 1);
  if (!shell.media.strip) {
    preview_strip::StripState state;
    state.anchor = *shell.media.preview;
    state.strip = preview_strip::Strip::Dragging{static_cast<float>(*at), 0, {}};
    state.last_update = now;
    state.page_width = std::max(shell.workspace_size.width, kMinPageWidth) + kPageGap;
    shell.media.strip = std::move(state);
  } else {
    const float from = shell.media.strip->strip.position(shell.media.strip->page_width, now, last);
    shell.media.strip->strip = preview_strip::Strip::Dragging{from, 0, {}};
  }
  auto& drag = std::get<preview_strip::Strip::Dragging>(shell.media.strip->strip.value);
  drag.drag = dx / (shell.media.strip->page_width *
                    (1 - preview_strip::kMotionDamping * shell.media.strip->motion));
  drag.samples.emplace_back(now, dx);
  cx.notify();
}

void step_by_wheel(shell::Shell& shell, const kit::ScrollWheelEvent& event, kit::Instant now,
                   Cx& cx) {
  switch (event.touch_phase) {
    case kit::TouchPhase::Ended:
      shell.media.wheel.locked = true;
      shell.media.wheel.delta = {};
      shell.media.wheel.last = now;
      return;
    case kit::TouchPhase::Started:
      shell.media.wheel.last = now;
      shell.media.wheel.delta = {};
      shell.media.wheel.locked = false;
      return;
    case kit::TouchPhase::Moved:
      break;
  }
  if (!shell.media.wheel.last ||
      kit::to_milliseconds(now - *shell.media.wheel.last) > kWheelPauseMs) {
    shell.media.wheel.locked = false;
    shell.media.wheel.delta = {};
  } else if (shell.media.wheel.locked) {
    shell.media.wheel.last = now;
    return;
  }
  shell.media.wheel.last = now;
  shell.media.wheel.delta = shell.media.wheel.delta + event.delta.pixels(kWheelLine);
  const float ax = std::abs(shell.media.wheel.delta.x), ay = std::abs(shell.media.wheel.delta.y);
  if (ax >= kWheelStep && ax > kHorizontalRatio * ay) {
    shell.media.wheel.locked = true;
    shell.step_preview(shell.media.wheel.delta.x < 0 ? 1 : -1, cx);
  }
}

}  // namespace

}  // namespace media
