// Geometry of the UI layer: points, sizes, rectangles, edges, corners and lengths in logical px.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace kit {

struct Point {
  float x = 0;
  float y = 0;

  Point operator+(Point o) const { return {x + o.x, y + o.y}; }
  Point operator-(Point o) const { return {x - o.x, y - o.y}; }
  Point operator*(float k) const { return {x * k, y * k}; }
  bool operator==(const Point&) const = default;
  QPointF to_qt() const { return {x, y}; }
};

struct Size {
  float width = 0;
  float height = 0;

  bool operator==(const Size&) const = default;
  QSizeF to_qt() const { return {width, height}; }
};

// A rectangle: top-left origin and size.
struct Bounds {
  Point origin;
  Size size;

  float left() const { return origin.x; }
  float top() const { return origin.y; }
  float right() const { return origin.x + size.width; }
  float bottom() const { return origin.y + size.height; }
  Point center() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }
  // A negative width or height counts as empty too, not just zero.
  bool empty() const { return size.width <= 0 || size.height <= 0; }
  bool contains(Point p) const {
    // Left and top edges are inside, right and bottom are not, so of two adjoining boxes only one
    // holds a point on their shared edge.
    return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom();
  }
  bool intersects(const Bounds& o) const {
    // Boxes that only touch, such as 0 to 10 and 10 to 20, do not intersect. Emptiness is not
    // tested: a zero-width box strictly inside another passes.
    return left() < o.right() && o.left() < right() && top() < o.bottom() && o.top() < bottom();
  }
  Bounds intersect(const Bounds& o) const {
    float l = std::max(left(), o.left());
    float t = std::max(top(), o.top());
    float r = std::min(right(), o.right());
    float b = std::min(bottom(), o.bottom());
    // Disjoint boxes give a size clamped to zero, not a negative one: 0 to 10 against 15 to 20
    // gives width 0 at 15.
    return {{l, t}, {std::max(0.f, r - l), std::max(0.f, b - t)}};
  }
  Bounds unite(const Bounds& o) const {
    // An empty box adds nothing, so a default Bounds can start a running union without pulling in
    // the point 0, 0. If both are empty, the result is o.
    if (empty()) return o;
    if (o.empty()) return *this;
    float l = std::min(left(), o.left());
    float t = std::min(top(), o.top());
    float r = std::max(right(), o.right());
    float b = std::max(bottom(), o.bottom());
    return {{l, t}, {r - l, b - t}};
  }
  Bounds inflate(float d) const {
    // A negative d shrinks the box and may turn its size negative: width 10 with d of -6 gives -2,
    // which empty() reports.
    return {{origin.x - d, origin.y - d}, {size.width + 2 * d, size.height + 2 * d}};
  }
  Bounds offset(Point d) const { return {origin + d, size}; }
  bool operator==(const Bounds&) const = default;
  QRectF to_qt() const { return {origin.x, origin.y, size.width, size.height}; }
};

inline Bounds bounds(float x, float y, float w, float h) {
  return {{x, y}, {w, h}};
}

template <class T>
struct Edges {
  // The order matters to brace initialisers: {1, 2, 3, 4} is top 1, right 2, bottom 3, left 4.
  T top{};
  T right{};
  T bottom{};
  T left{};

  static Edges all(T v) { return {v, v, v, v}; }
  bool operator==(const Edges&) const = default;
};

template <class T>
struct Corners {
  // Clockwise from the top left, which is the order brace initialisers fill.
  T top_left{};
  T top_right{};
  T bottom_right{};
  T bottom_left{};

  static Corners all(T v) { return {v, v, v, v}; }
  bool any_nonzero() const {
    // Compares with a default T, not with the number zero: for Length the default is automatic, so
    // px(0) counts as nonzero.
    return top_left != T{} || top_right != T{} || bottom_right != T{} || bottom_left != T{};
  }
  bool operator==(const Corners&) const = default;
};

// A length in a style: automatic, logical pixels, or a fraction of the containing box.
struct Length {
  enum class Kind : unsigned char { Auto, Px, Fraction };
  Kind kind = Kind::Auto;
  // Pixels for Px, a share of the base for Fraction; resolve ignores it for Auto.
  float value = 0;

  bool is_auto() const { return kind == Kind::Auto; }
  // The length in px against a base size; nothing when automatic or when a fraction has no base.
  std::optional<float> resolve(std::optional<float> base) const {
    switch (kind) {
      case Kind::Px:
        return value;
      case Kind::Fraction:
        // relative(0.5) against a base of 200 gives 100. The fraction is not clamped, so 1.5 gives
        // 300.
        if (base) return value * *base;
        return std::nullopt;
      case Kind::Auto:
        break;
    }
    return std::nullopt;
  }
  bool operator==(const Length&) const = default;
};

inline Length px(float v) {
  return {Length::Kind::Px, v};
}
inline Length relative(float fraction) {
  return {Length::Kind::Fraction, fraction};
}
inline Length full() {
  return relative(1.f);
}
inline Length auto_length() {
  return {};
}

}  // namespace kit
