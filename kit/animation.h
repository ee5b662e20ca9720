// Element animations: easing curves, and animations that change an element every frame while
// they run, keyed by an id so that a new id starts them again.
#pragma once

#include <functional>
#include <string>

#include "kit/clock.h"

namespace kit {

class Element;

// Maps linear progress in 0..1 to eased progress.
using Easing = std::function<float(float)>;

float linear(float t);
// 1 − (1 − t)^5: fast start, long gentle landing.
float ease_out_quint(float t);
// 1 − (1 − t)^3.
float ease_out_cubic(float t);

// The CSS cubic-bezier timing function with control points (x1, y1) and (x2, y2): x(u) = t is
// solved for the curve parameter u (Newton steps, bisection when they do not converge), and y(u)
// is the eased value. t ≤ 0 gives 0 and t ≥ 1 gives 1.
float cubic_bezier(float x1, float y1, float x2, float y2, float t);

// The same curve as an easing: `CubicBezier{0.32f, 0.72f, 0, 1}`.
struct CubicBezier {
  float x1 = 0, y1 = 0, x2 = 1, y2 = 1;
  float operator()(float t) const { return cubic_bezier(x1, y1, x2, y2, t); }
};

// Whether an animation runs once and rests at its end, or starts over after each period.
enum class Playback : unsigned char { Once, Repeat };

struct Animation {
  Duration duration{};
  Easing easing = linear;
  Playback playback = Playback::Once;

  // The eased progress after `elapsed`: 0 at the start, easing(1) at the end of a one-shot
  // animation (and ever after), cycling for a repeating one. A period of zero or less, or an
  // elapsed time before the start, is treated as finished, or as the start, respectively.
  float progress(Duration elapsed) const;
  // True while a one-shot animation has not reached its end; always true for a repeating one.
  bool running(Duration elapsed) const;
};

// What an animation does to its element: called every frame with the eased progress, after the
// element's own style and before layout.
using AnimationFn = std::function<void(Element&, float)>;

}  // namespace kit
