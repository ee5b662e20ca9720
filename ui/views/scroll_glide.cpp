/*
 * Carries a scroll handle along an eased course that aim sets and that advance or step then
 * follows, one call a frame. Both first move the course by the handle's new shifts and only then
 * compare its offset with the last one written, since a shift would otherwise look like a scroll
 * by something else. advance clears the start when the glide ends; step leaves it set.
 */
#include "ui/views/scroll_glide.h"

#include <algorithm>
#include <cmath>

#include "kit/animation.h"

namespace scroll {

float glide_progress(kit::Instant start, kit::Instant now) {
  const double elapsed = now < start ? 0.0 : kit::to_milliseconds(now - start);
  const float t = static_cast<float>(std::min(elapsed / kGlideMs, 1.0));
  // Halfway, at 120 ms, the share is 0.5 and the eased progress 0.875.
  return kit::ease_out_cubic(t);
}

bool moved_elsewhere(kit::Point offset, kit::Point last) {
  return std::abs(offset.x - last.x) > kOverrideTolerance ||
         std::abs(offset.y - last.y) > kOverrideTolerance;
}

namespace {

// Moves the glide's course by what the handle was shifted by since it last looked.
void follow_shifts(Glide& glide, const kit::ScrollHandle& handle) {
  const kit::Point moved = handle.shifted() - glide.shifted;
  if (moved == kit::Point{}) return;
  glide.shifted = handle.shifted();
  glide.target = glide.target + moved;
  glide.last = glide.last + moved;
  if (glide.from) glide.from = *glide.from + moved;
}

}  // namespace

void Glide::aim(kit::Instant now, kit::Point current, kit::Point delta, kit::Point max,
                kit::Point shifted_now) {
  shifted = shifted_now;
  // With the view at -40 on its way to -100, a further -50 aims at -150 and starts again from -40.
  const kit::Point base = start ? target : current;
  target = {std::clamp(base.x + delta.x, -max.x, 0.f), std::clamp(base.y + delta.y, -max.y, 0.f)};
  from = current;
  last = current;
  start = now;
  drawn = false;
}

kit::Point Glide::at(kit::Instant now) const {
  if (!start || !from) return target;
  const float e = glide_progress(*start, now);
  return {from->x + (target.x - from->x) * e, from->y + (target.y - from->y) * e};
}

bool Glide::advance(kit::ScrollHandle& handle, kit::Instant now) {
  if (!start) return false;
  follow_shifts(*this, handle);
  if (moved_elsewhere(handle.offset(), last)) {
    start.reset();
    return false;
  }
  const kit::Duration lead = kit::milliseconds(kFirstFrameMs);
  // A first frame 80 ms after the aim would show a third of the time gone; moving the start makes
  // it about 0.07.
  if (!drawn && now - *start > lead) start = now - lead;
  drawn = true;
  const kit::Point max = handle.max_offset();
  const kit::Point p = at(now);
  // The range may have shrunk since the aim, so the target's own clamp is not enough here.
  const kit::Point offset{std::clamp(p.x, -max.x, 0.f), std::clamp(p.y, -max.y, 0.f)};
  handle.set_offset(offset);
  last = offset;
  const bool done = now >= *start + kit::milliseconds(kGlideMs);
  if (done) start.reset();
  return !done;
}

bool Glide::step(kit::ScrollHandle& handle, kit::Instant now) {
  follow_shifts(*this, handle);
  if (moved_elsewhere(handle.offset(), last)) return false;
  kit::Point offset = target;
  bool running = false;
  if (start && from) {
    offset = at(now);
    running = now < *start + kit::milliseconds(kGlideMs);
  }
  handle.set_offset(offset);
  last = offset;
  return running;
}

}  // namespace scroll
