#include "ui/capture/rail_indicator.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace rail {

namespace {

// A spring of damping ratio 0.78 and natural period 0.32 s: its decay rate and damped
// angular frequency per second.
constexpr double kDecay = 15.315264;
constexpr double kFrequency = 12.287153;
constexpr double kLongestStep = 1.0 / 30;
// The opacity's time constant, in seconds.
constexpr double kFadeTime = 0.07;
// Below these the indicator rests.
constexpr float kRestPosition = 0.0005f;
constexpr float kRestVelocity = 0.005f;
constexpr float kRestOpacity = 0.004f;
// Below this opacity the indicator counts as gone: a new hover starts it at its slot.
constexpr float kFadedOut = 0.01f;

}  // namespace

bool step_indicator(Indicator& indicator, kit::Instant now, bool snap) {
  double dt = 0;
  if (indicator.last_step) {
    dt = std::chrono::duration<double>(now - *indicator.last_step).count();
    dt = std::clamp(dt, 0.0, kLongestStep);
  }
  indicator.last_step = now;
  const float goal = indicator.visible ? 1.f : 0.f;
  if (snap) {
    indicator.position = indicator.target;
    indicator.velocity = 0;
    indicator.opacity = goal;
    return false;
  }
  const double a = indicator.position - indicator.target;
  const double b = (indicator.velocity + kDecay * a) / kFrequency;
  const double decay = std::exp(-kDecay * dt);
  const double c = std::cos(kFrequency * dt);
  const double s = std::sin(kFrequency * dt);
  indicator.position = static_cast<float>(indicator.target + decay * (a * c + b * s));
  indicator.velocity = static_cast<float>(
      decay * ((b * kFrequency - a * kDecay) * c - (a * kFrequency + b * kDecay) * s));
  indicator.opacity += static_cast<float>(1 - std::exp(-dt / kFadeTime)) * (goal - indicator.opacity);
  return std::abs(indicator.position - indicator.target) > kRestPosition ||
         std::abs(indicator.velocity) > kRestVelocity ||
         std::abs(goal - indicator.opacity) > kRestOpacity;
}

void retarget(Indicator& indicator, size_t i, size_t slots, bool wraps) {
  const auto slot = static_cast<float>(i);
  if (indicator.opacity < kFadedOut) {
    indicator.position = slot;
    indicator.velocity = 0;
  } else if (wraps && slots > 0) {
    const auto n = static_cast<float>(slots);
    indicator.position += std::round((slot - indicator.position) / n) * n;
  }
  indicator.target = slot;
  indicator.visible = true;
}

}  // namespace rail
