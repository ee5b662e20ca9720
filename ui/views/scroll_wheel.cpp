/*
 * Turns wheel line steps into an aim of the frame's glide, which the frame's next layout starts to
 * move.
 */
#include "ui/views/scroll_wheel.h"

namespace scroll {

kit::Point wheel_amounts(kit::Point lines, kit::Point max) {
  const bool x = max.x > 0, y = max.y > 0;
  if (x && y) return lines;
  // On a horizontal box, lines (0, -3) become (-3, 0).
  if (x) return {lines.x != 0 ? lines.x : lines.y, 0};
  if (y) return {0, lines.y != 0 ? lines.y : lines.x};
  return {};
}

void on_wheel(const kit::ScrollWheelEvent& event, Glide& glide, const kit::ScrollHandle& handle,
              kit::Window& window, kit::App& app) {
  if (app.reduce_motion()) return;
  if (window.active_drag() || window.external_drag_active()) return;
  if (!event.delta.lines) {
    // A glide left running would write its own offset over the native scroll.
    glide.start.reset();
    return;
  }
  const kit::Point amounts = wheel_amounts(event.delta.delta, handle.max_offset());
  // Returning before the event is stopped lets it travel on when nothing scrolls here.
  if (amounts == kit::Point{}) return;
  const float line = window.line_height();
  glide.aim(app.now(), handle.offset(), {amounts.x * line, amounts.y * line}, handle.max_offset(),
            handle.shifted());
  window.stop_propagation();
  window.refresh();
}

}  // namespace scroll
