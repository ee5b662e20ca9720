/*
 * Animates an element by wrapping its custom element in one that runs a callback with the eased
 * progress before each layout. The start time is kept in window state under the element and
 * animation ids, so it outlasts the wrapper itself. The time since then passes through
 * Animation::progress to the easing, and another frame is requested while Animation::running
 * holds.
 */
#include "kit/animation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "kit/app.h"
#include "kit/element.h"
#include "kit/window.h"

namespace kit {
namespace {

// The polynomial of one axis of a cubic Bézier from (0, 0) to (1, 1).
struct BezierAxis {
  // There is no constant term, so at(0) is 0, and a is chosen so that at(1) is 1. Control values 0
  // and 1 give c = 0, b = 3, a = -2, so at(0.5) = 0.75 - 0.25 = 0.5.
  float a, b, c;

  BezierAxis(float p1, float p2) {
    c = 3 * p1;
    b = 3 * (p2 - p1) - c;
    a = 1 - c - b;
  }
  float at(float u) const { return ((a * u + b) * u + c) * u; }
  float slope(float u) const { return (3 * a * u + 2 * b) * u + c; }
};

// The curve parameter u where x(u) = t.
float solve_parameter(const BezierAxis& x, float t) {
  float u = t;
  for (int i = 0; i < 8; ++i) {
    float d = x.slope(u);
    // Dividing by a nearly flat slope would throw u far off, so the bisection below takes over.
    if (std::abs(d) < 1e-6f) break;
    u = std::clamp(u - (x.at(u) - t) / d, 0.f, 1.f);
  }
  if (std::abs(x.at(u) - t) <= 1e-4f) return u;
  // Halving relies on x rising with u, which holds when both x control values lie in 0..1.
  float lo = 0, hi = 1, mid = 0.5f;
  for (int i = 0; i < 30; ++i) {
    mid = (lo + hi) / 2;
    if (x.at(mid) < t) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return mid;
}

// Where an element's animation started; kept while the element keeps appearing under the same
// animation id.
struct AnimationStart {
  bool started = false;
  Instant at{};
};

// Applies an animation to the element it is attached to before each layout, and passes the
// other phases on to the custom element that was there before, if any.
class AnimatedElement final : public CustomElement {
 public:
  AnimatedElement(std::weak_ptr<Node> node, std::string id, Animation animation, AnimationFn fn,
                  std::shared_ptr<CustomElement> inner)
      : node_(std::move(node)),
        id_(std::move(id)),
        animation_(std::move(animation)),
        fn_(std::move(fn)),
        inner_(std::move(inner)) {}

  void request_layout(Style& style, Window& window, App& app) override {
    if (inner_) inner_->request_layout(style, window, app);
    auto start =
        window.element_state<AnimationStart>(window.current_element_id() + "#animation/" + id_);
    if (!start->started) {
      start->started = true;
      // Frame time makes the elapsed time zero in the first frame, so the animation begins at
      // easing(0).
      start->at = window.frame_time();
    }
    Duration elapsed = window.frame_time() - start->at;
    float t;
    if (app.reduce_motion()) {
      // Reduced motion shows the end state at once and requests no frames.
      t = animation_.easing(1);
    } else {
      t = animation_.progress(elapsed);
      if (animation_.running(elapsed)) window.request_animation_frame();
    }
    if (auto node = node_.lock()) {
      Element e(std::move(node));
      fn_(e, t);
    }
  }

  std::optional<Size> measure(std::optional<float> known_width, std::optional<float> known_height,
                              Size available, Window& window) override {
    if (!inner_) return std::nullopt;
    return inner_->measure(known_width, known_height, available, window);
  }

  void prepaint(const Bounds& bounds, Window& window, App& app) override {
    if (inner_) inner_->prepaint(bounds, window, app);
  }

  void paint(const Bounds& bounds, Window& window, App& app, Painter& painter,
             const std::function<void()>& paint_children) override {
    if (inner_) {
      inner_->paint(bounds, window, app, painter, paint_children);
    } else {
      // With no inner element to do it, the children must be painted here or they would not
      // appear.
      paint_children();
    }
  }

 private:
  std::weak_ptr<Node> node_;  // the element owns this object: no cycle
  std::string id_;
  Animation animation_;
  AnimationFn fn_;
  std::shared_ptr<CustomElement> inner_;
};

}  // namespace

float linear(float t) {
  return t;
}

float ease_out_quint(float t) {
  float r = 1 - std::clamp(t, 0.f, 1.f);
  return 1 - r * r * r * r * r;
}

float ease_out_cubic(float t) {
  float r = 1 - std::clamp(t, 0.f, 1.f);
  return 1 - r * r * r;
}

float cubic_bezier(float x1, float y1, float x2, float y2, float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  BezierAxis x(x1, x2), y(y1, y2);
  return y.at(solve_parameter(x, t));
}

float Animation::progress(Duration elapsed) const {
  const auto& ease = easing ? easing : Easing(linear);
  if (duration <= Duration::zero()) return ease(1);
  if (elapsed <= Duration::zero()) return ease(0);
  // Must come before the remainder: at exactly 200 ms of 200 it would be 0 and jump back to the
  // start. A repeating animation at 500 ms gives 100 ms, so ease(0.5).
  if (playback == Playback::Once && elapsed >= duration) return ease(1);
  auto within = elapsed % duration;
  return ease(static_cast<float>(to_milliseconds(within) / to_milliseconds(duration)));
}

bool Animation::running(Duration elapsed) const {
  if (duration <= Duration::zero()) return false;
  return playback == Playback::Repeat || elapsed < duration;
}

Element& Element::with_animation(std::string id, Animation animation, AnimationFn fn) {
  auto& extra = node_->extra();
  // The earlier custom element becomes the inner one, so a second animation wraps the first and is
  // applied after it.
  extra.custom = std::make_shared<AnimatedElement>(node_, std::move(id), std::move(animation),
                                                   std::move(fn), std::move(extra.custom));
  return *this;
}

}  // namespace kit
