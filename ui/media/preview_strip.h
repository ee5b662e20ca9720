// The preview's paging strip: while the preview is open, a horizontal swipe drags the route's
// items like a strip of photographs; it resists past both ends and on release glides to the
// chosen page or settles there with a spring. Positions are in pages (page k is the route's
// k-th item, fractions lie between items); widths in logical pixels; times milliseconds.
// Every law is a closed-form function of the time elapsed, evaluated per frame.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kit/clock.h"

namespace preview_strip {

// How far past an end a drag still moves the strip (0..1 of a page, approached slowly).
inline constexpr float kRubberBand = 0.55f;
// The spring's rate per millisecond (critically damped).
inline constexpr float kSpringRate = 0.022f;
inline constexpr float kGlideMinMs = 120;
inline constexpr float kGlideMaxMs = 1500;
// A release at least this fast (px/ms) always turns the page.
inline constexpr float kFlingSpeed = 0.35f;
inline constexpr float kProjectionDivisor = 0.03f;
inline constexpr double kSampleWindowMs = 200;
inline constexpr double kVelocityWindowMs = 100;
inline constexpr double kMinVelocitySpanMs = 16;
inline constexpr float kSpringRest = 0.0005f;
inline constexpr double kSpringLimitMs = 2000;
// A fast strip needs a swipe this much longer per page, times the motion value.
inline constexpr float kMotionDamping = 0.22f;

using Samples = std::vector<std::pair<kit::Instant, float>>;  // (when, dx in px)

// The wheel's speed over the last 100 ms, in px per millisecond.
float velocity(const Samples& samples, kit::Instant now);

// The strip's three motions (see Strip).
struct DragMotion {
  float start_page = 0;
  float drag = 0;  // pages; the raw position is start page − drag
  Samples samples;
};
struct GlideMotion {
  float from = 0;
  float to = 0;
  float duration_ms = 0;
  kit::Instant start;
};
struct SpringMotion {
  float target = 0;
  float offset = 0;    // start page − target
  float velocity = 0;  // pages per millisecond
  kit::Instant start;
};

class Strip {
 public:
  using Dragging = DragMotion;
  using Glide = GlideMotion;
  using Spring = SpringMotion;
  using Value = std::variant<Dragging, Glide, Spring>;

  Strip() = default;
  template <class V>
  requires std::is_constructible_v<Value, V> Strip(V value) : value(std::move(value)) {}

  float position(float page_width, kit::Instant now, float last) const;
  // px per millisecond.
  float speed(float page_width, kit::Instant now) const;
  // Lets go: returns the page the strip goes to, turning a drag into a glide or a spring.
  float release(float page_width, kit::Instant now, float last, float current);
  bool settled(kit::Instant now) const;
  bool dragging() const { return std::holds_alternative<Dragging>(value); }

  Value value;
};

struct StripState {
  std::string anchor;  // the item the gesture started from
  Strip strip;
  kit::Instant last_update;
  float page_width = 0;
  float motion = 0;  // 0 at rest, 1 at full speed; smoothed

  // One wheel sample of a drag; nothing unless the strip is being dragged.
  void push(float dx, kit::Instant now);
  // Moves the motion value towards the strip's speed; once per frame.
  void update_motion(kit::Instant now);
  // Settled and calm: the state can go.
  bool ended(kit::Instant now) const;
};

}  // namespace preview_strip
