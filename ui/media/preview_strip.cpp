/*
 * Moves the strip by swapping the motion its variant holds: push feeds a drag, release replaces
 * the drag with a glide or a spring, and position, speed and settled evaluate whichever is held at
 * the given time. Glide and spring keep just start values and a start time, so skipped frames
 * don't alter their path. The motion value is different: update_motion steps it from its previous
 * value, and push reads it to scale the next swipe sample.
 */
#include "ui/media/preview_strip.h"

#include <algorithm>
#include <cmath>

namespace preview_strip {

namespace {

// Below this the motion value counts as calm.
constexpr float kCalmMotion = 0.01f;
// The speed band (px/ms) over which the motion value's goal rises from 0 to 1.
constexpr float kMotionSpeedFrom = 3;
constexpr float kMotionSpeedSpan = 3;
// Time constants of the motion value rising and falling.
constexpr double kMotionRiseMs = 60;
constexpr double kMotionFallMs = 140;
// The spring's rest test looks this far ahead.
constexpr double kRestLookAheadMs = 16;

double elapsed_ms(kit::Instant start, kit::Instant now) {
  return std::max(0.0, kit::to_milliseconds(now - start));
}

// Critically damped spring: at e = 0 it yields the offset itself, with a slope equal to the stored
// velocity, so a released strip carries on at its speed.
float spring_offset(const Strip::Spring& s, double e) {
  return static_cast<float>((s.offset + (s.velocity + kSpringRate * s.offset) * e) *
                            std::exp(-kSpringRate * e));
}

float glide_t(const Strip::Glide& g, kit::Instant now) {
  if (g.duration_ms <= 0) return 1;
  return std::clamp(static_cast<float>(elapsed_ms(g.start, now) / g.duration_ms), 0.0f, 1.0f);
}

float smoothstep(float u) { return u * u * (3 - 2 * u); }

float sign(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

}  // namespace

// Sums the recent dx and divides by the age of the oldest one counted. Two 10 px samples, 0 and 40
// ms old, give 0.5 px/ms; the 16 ms floor keeps a single fresh sample from dividing by zero.
float velocity(const Samples& samples, kit::Instant now) {
  float sum = 0;
  double oldest = 0;
  bool any = false;
  for (const auto& [when, dx] : samples) {
    const double age = kit::to_milliseconds(now - when);
    if (age > kVelocityWindowMs) continue;
    sum += dx;
    oldest = std::max(oldest, age);
    any = true;
  }
  if (!any) return 0;
  return static_cast<float>(sum / std::max(oldest, kMinVelocitySpanMs));
}

float Strip::position(float, kit::Instant now, float last) const {
  if (const auto* d = std::get_if<Dragging>(&value)) {
    const float raw = d->start_page - d->drag;
    // One page of drag past the first item shows as 1 - 1 / 1.55 = 0.35 of a page; the overshoot
    // nears a full page but never reaches it.
    if (raw < 0) return -(1 - 1 / (1 + kRubberBand * (0 - raw)));
    if (raw > last) return last + (1 - 1 / (1 + kRubberBand * (raw - last)));
    return raw;
  }
  if (const auto* g = std::get_if<Glide>(&value)) {
    const float t = glide_t(*g, now);
    return g->from + (g->to - g->from) * (1 - (1 - t) * (1 - t));
  }
  const auto& s = std::get<Spring>(value);
  return s.target + spring_offset(s, elapsed_ms(s.start, now));
}

float Strip::speed(float page_width, kit::Instant now) const {
  if (const auto* d = std::get_if<Dragging>(&value)) return std::abs(velocity(d->samples, now));
  if (const auto* g = std::get_if<Glide>(&value)) {
    if (g->duration_ms <= 0) return 0;
    return std::abs(g->to - g->from) * 2 / g->duration_ms * (1 - glide_t(*g, now)) * page_width;
  }
  const auto& s = std::get<Spring>(value);
  const double e = elapsed_ms(s.start, now);
  return std::abs(spring_offset(s, e + 1) - spring_offset(s, e)) * page_width;
}

float Strip::release(float page_width, kit::Instant now, float last, float current) {
  const float p = position(page_width, now, last);
  const auto* d = std::get_if<Dragging>(&value);
  // With no drag to let go of, the motion stays as it is and the nearest page within the route is
  // returned.
  if (!d) return std::min(std::max(std::round(p), 0.0f), last);
  const float v = velocity(d->samples, now);
  // Pages advance as the picture moves left, so the page velocity has the opposite sign to the
  // pixel velocity.
  const float vp = -v / page_width;
  float projected = std::round(p + sign(vp) * v * v / kProjectionDivisor / page_width);
  if (std::abs(v) >= kFlingSpeed && projected == current) projected += sign(vp);
  const float target = std::clamp(projected, 0.0f, last);
  const float distance = target - p;
  // The glide eases out quadratically and starts at 2 × distance / duration, so this length makes
  // it set off at the release speed: 0.6 pages at 0.002 pages/ms takes 600 ms. A glide in the
  // wrong direction, or too short or too long, becomes a spring.
  const float duration = vp != 0 ? 2 * distance / vp : 0;
  if (std::abs(distance) > 0.001f && sign(distance) == sign(vp) && duration >= kGlideMinMs &&
      duration <= kGlideMaxMs) {
    value = Glide{p, target, duration, now};
  } else {
    value = Spring{target, p - target, vp, now};
  }
  return target;
}

bool Strip::settled(kit::Instant now) const {
  if (std::holds_alternative<Dragging>(value)) return false;
  if (const auto* g = std::get_if<Glide>(&value)) {
    return elapsed_ms(g->start, now) >= g->duration_ms;
  }
  const auto& s = std::get<Spring>(value);
  const double e = elapsed_ms(s.start, now);
  if (e >= kSpringLimitMs) return true;
  // The second test, 16 ms ahead, keeps a spring that is just crossing its target at speed from
  // counting as at rest.
  return std::abs(spring_offset(s, e)) < kSpringRest &&
         std::abs(spring_offset(s, e + kRestLookAheadMs)) < kSpringRest;
}

void StripState::push(float dx, kit::Instant now) {
  auto* d = std::get_if<Strip::Dragging>(&strip.value);
  if (!d) return;
  d->drag += dx / (page_width * (1 - kMotionDamping * motion));
  std::erase_if(d->samples, [&](const auto& sample) {
    return kit::to_milliseconds(now - sample.first) > kSampleWindowMs;
  });
  d->samples.emplace_back(now, dx);
}

void StripState::update_motion(kit::Instant now) {
  const float s = strip.speed(page_width, now);
  const float goal =
      smoothstep(std::clamp((s - kMotionSpeedFrom) / kMotionSpeedSpan, 0.0f, 1.0f));
  const double dt = elapsed_ms(last_update, now);
  const double tau = goal > motion ? kMotionRiseMs : kMotionFallMs;
  // The exponential step depends on the time passed, not the frame count: over 60 ms a rising
  // value closes about 63 % of its gap.
  motion += static_cast<float>((goal - motion) * (1 - std::exp(-dt / tau)));
  last_update = now;
}

// The motion value outlasts the strip: falling from 1 to 0.01 at a goal of 0 takes about 645 ms.
bool StripState::ended(kit::Instant now) const {
  return strip.settled(now) && motion < kCalmMotion;
}

}  // namespace preview_strip
