#include "ui/overlays/preview_easing.h"

#include <algorithm>

namespace overlays {

namespace {

// A fixed number of Newton steps is enough for this curve; the slope is kept off zero.
constexpr int kNewtonSteps = 6;
constexpr float kMinSlope = 0.00001f;

}  // namespace

float ease_in_out_long_landing(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  if (t <= 0 || t >= 1) return t;
  // x(u) = 2.5u³ − 3u² + 1.5u for the control points (0.5, 0) and (0, 1).
  float u = t;
  for (int i = 0; i < kNewtonSteps; ++i) {
    const float x = ((2.5f * u - 3) * u + 1.5f) * u;
    const float slope = std::max((7.5f * u - 6) * u + 1.5f, kMinSlope);
    u = std::clamp(u - (x - t) / slope, 0.0f, 1.0f);
  }
  return u * u * (3 - 2 * u);
}

}  // namespace overlays
