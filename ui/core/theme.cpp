/*
 * Converts colours between HSLA and RGBA and blends whole themes with them. Theme::mix limits t
 * once, then sends each pair of colours through lerp, which mixes the RGB channels and converts
 * back, so a blend runs straight between two colours instead of round the hue circle.
 */
#include "ui/core/theme.h"

#include <algorithm>
#include <cmath>

namespace theme {

namespace {
float clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

Rgba to_rgb(Hsla c) {
  const float h6 = 6.0f * c.h;
  const float chroma = (1.0f - std::fabs(2.0f * c.l - 1.0f)) * c.s;
  const float x = chroma * (1.0f - std::fabs(std::fmod(h6, 2.0f) - 1.0f));
  const float m = c.l - chroma / 2.0f;
  float r, g, b;
  // A hue of exactly 1 gives sector 6, which is the same red as sector 0.
  switch (static_cast<int>(std::floor(h6))) {
    case 0:
    case 6:
      r = chroma, g = x, b = 0;
      break;
    case 1:
      r = x, g = chroma, b = 0;
      break;
    case 2:
      r = 0, g = chroma, b = x;
      break;
    case 3:
      r = 0, g = x, b = chroma;
      break;
    case 4:
      r = x, g = 0, b = chroma;
      break;
    default:
      r = chroma, g = 0, b = x;
      break;
  }
  return {clamp01(r + m), clamp01(g + m), clamp01(b + m), c.a};
}

Hsla to_hsla(Rgba c) {
  const float max = std::max({c.r, c.g, c.b});
  const float min = std::min({c.r, c.g, c.b});
  const float d = max - min;
  const float l = (max + min) / 2.0f;
  float s = 0;
  // Black and white would divide by zero here, so they keep saturation 0.
  if (l != 0.0f && l != 1.0f) s = l < 0.5f ? d / (2.0f * l) : d / (2.0f - 2.0f * l);
  float h = 0;
  if (d != 0.0f) {
    if (max == c.r) {
      // fmod keeps the sign of its first argument, so a red with more blue than green comes out
      // negative and is moved up one turn: -0.5 becomes 5.5.
      float sector = std::fmod((c.g - c.b) / d, 6.0f);
      if (sector < 0) sector += 6.0f;
      h = sector / 6.0f;
    } else if (max == c.g) {
      h = ((c.b - c.r) / d + 2.0f) / 6.0f;
    } else {
      h = ((c.r - c.g) / d + 4.0f) / 6.0f;
    }
  }
  return {h, s, l, c.a};
}

Hsla lerp(Hsla a, Hsla b, float t) {
  const Rgba x = to_rgb(a);
  const Rgba y = to_rgb(b);
  const Rgba mixed{x.r + t * (y.r - x.r), x.g + t * (y.g - x.g), x.b + t * (y.b - x.b),
                   x.a + t * (y.a - x.a)};
  return to_hsla(mixed);
}

Theme Theme::mix(const Theme& a, const Theme& b, float t) {
  t = clamp01(t);
  Theme out;
  for (int i = 0; i < kColorCount; ++i) out.colors[i] = lerp(a.colors[i], b.colors[i], t);
  out.is_light = t < 0.5f ? a.is_light : b.is_light;
  return out;
}

}  // namespace theme
