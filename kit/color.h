// Colours as the theme gives them (HSLA, hue in turns), fills with linear gradients, and box
// shadows.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include <QColor>

#include "kit/geometry.h"

namespace kit {

// Hue, saturation and lightness in 0..1 (hue in turns) and alpha in 0..1.
struct Hsla {
  float h = 0;
  float s = 0;
  float l = 0;
  float a = 0;

  // The same colour with its alpha replaced.
  Hsla with_alpha(float alpha) const { return {h, s, l, alpha}; }
  // The same colour with its alpha multiplied.
  Hsla opacity(float factor) const { return {h, s, l, a * factor}; }
  bool is_transparent() const { return a <= 0; }
  QColor to_qcolor() const;
  // Packed 0xAARRGGBB, for cache keys.
  uint32_t to_argb() const;
  bool operator==(const Hsla&) const = default;
};

inline Hsla hsla(float h, float s, float l, float a) {
  return {h, s, l, a};
}
// From 0xRRGGBB.
Hsla rgb(uint32_t hex);
// From 0xRRGGBBAA.
Hsla rgba(uint32_t hex);
// From red, green and blue in 0..1.
Hsla from_rgb(float r, float g, float b, float a = 1.f);
inline Hsla black() {
  return {0, 0, 0, 1};
}
inline Hsla white() {
  return {0, 0, 1, 1};
}
inline Hsla transparent_black() {
  return {0, 0, 0, 0};
}

struct ColorStop {
  Hsla color;
  float position = 0;  // 0..1 along the gradient line
  bool operator==(const ColorStop&) const = default;
};

// A linear gradient; the angle follows CSS: 180 degrees runs from top to bottom, 90 from left
// to right.
struct LinearGradient {
  float angle = 180;
  std::vector<ColorStop> stops;
  bool operator==(const LinearGradient&) const = default;
};

// What a box is filled with: a solid colour or a linear gradient.
struct Fill {
  std::variant<Hsla, LinearGradient> value;

  Fill() : value(transparent_black()) {}
  Fill(Hsla c) : value(c) {}                       // NOLINT: a colour is a fill
  Fill(LinearGradient g) : value(std::move(g)) {}  // NOLINT
  bool is_transparent() const;
  bool operator==(const Fill&) const = default;
};

inline LinearGradient linear_gradient(float angle, ColorStop from, ColorStop to) {
  return {angle, {from, to}};
}

struct BoxShadow {
  Hsla color;
  Point offset;
  float blur = 0;
  float spread = 0;
  bool operator==(const BoxShadow&) const = default;
};

}  // namespace kit
