/*
 * Maps the time since a transition began to one Sample: a bezier drives the flight's path, while
 * each fade runs in its own window of the same clock.
 */
#include "ui/media/preview_fx.h"

#include <algorithm>
#include <cmath>

#include "kit/animation.h"

namespace preview_fx {

namespace {

// The flight's curve.
constexpr float kCurveX1 = 0.32f, kCurveY1 = 0.72f, kCurveX2 = 0, kCurveY2 = 1;
// The fade windows: (start, length) in milliseconds.
constexpr double kOpenFadeA[2] = {0, 150};
constexpr double kOpenFadeB[2] = {80, 200};
constexpr double kCloseFadeA[2] = {40, 180};
constexpr double kCloseFadeB[2] = {0, 140};

float quint_out(double u) {
  const double c = std::clamp(u, 0.0, 1.0);
  return static_cast<float>(1 - std::pow(1 - c, 5));
}

// Stays 0 until the window opens and 1 after it closes, since quint_out clamps. 180 ms into an
// opening, kOpenFadeB gives u = 0.5 and so 1 - 0.5^5 = 0.97.
float window_progress(double elapsed, const double (&window)[2]) {
  return quint_out((elapsed - window[0]) / window[1]);
}

}  // namespace

float cubic_bezier(float x1, float y1, float x2, float y2, float t) {
  return kit::cubic_bezier(x1, y1, x2, y2, t);
}

Sample PreviewFx::sample(kit::Instant now) const {
  const double elapsed = std::max(0.0, kit::to_milliseconds(now - start));
  const double length = closing ? kCloseMs : kOpenMs;
  const double p = std::min(elapsed / length, 1.0);
  Sample s;
  s.curve = cubic_bezier(kCurveX1, kCurveY1, kCurveX2, kCurveY2, static_cast<float>(p));
  s.motion = from_tile ? s.curve : quint_out(p);
  const float qa = window_progress(elapsed, closing ? kCloseFadeA : kOpenFadeA);
  const float qb = window_progress(elapsed, closing ? kCloseFadeB : kOpenFadeB);
  const float goal = closing ? 0.0f : 1.0f;
  // Both fades run from the stored start values, not from a fixed 0 or 1, so a transition that
  // replaced a half-faded one continues from what was showing.
  s.fade_a = start_fade_a + (goal - start_fade_a) * qa;
  s.fade_b = start_fade_b + (goal - start_fade_b) * qb;
  s.done = elapsed >= length;
  return s;
}

}  // namespace preview_fx
