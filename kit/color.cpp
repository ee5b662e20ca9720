/*
 * Converts colours between HSLA and the red, green and blue forms that Qt and the hex makers use.
 * Output goes through to_rgb, which tolerates out-of-range hue, saturation and lightness; input
 * goes through from_rgb, which expects channels in 0..1.
 */
#include "kit/color.h"

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

// With t a hue shifted by up to a third of a turn, one wrap either way brings it into 0..1.
float hue_to_channel(float p, float q, float t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.f / 6) return p + (q - p) * 6 * t;
  if (t < 1.f / 2) return q;
  if (t < 2.f / 3) return p + (q - p) * (2.f / 3 - t) * 6;
  return p;
}

void to_rgb(const Hsla& c, float& r, float& g, float& b) {
  // Hue wraps instead of clamping: -0.25 becomes 0.75 and 1 becomes 0.
  float h = c.h - std::floor(c.h);
  float s = std::clamp(c.s, 0.f, 1.f);
  float l = std::clamp(c.l, 0.f, 1.f);
  if (s == 0) {
    r = g = b = l;
    return;
  }
  float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
  float p = 2 * l - q;
  r = hue_to_channel(p, q, h + 1.f / 3);
  g = hue_to_channel(p, q, h);
  b = hue_to_channel(p, q, h - 1.f / 3);
}

}  // namespace

QColor Hsla::to_qcolor() const {
  float r, g, b;
  to_rgb(*this, r, g, b);
  return QColor::fromRgbF(r, g, b, std::clamp(a, 0.f, 1.f));
}

uint32_t Hsla::to_argb() const {
  float r, g, b;
  to_rgb(*this, r, g, b);
  auto byte = [](float v) {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255));
  };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

Hsla from_rgb(float r, float g, float b, float a) {
  float mx = std::max({r, g, b});
  float mn = std::min({r, g, b});
  float l = (mx + mn) / 2;
  // Greys leave here, since the divisions below would be by zero.
  if (mx == mn) return {0, 0, l, a};
  float d = mx - mn;
  float s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
  float h;
  if (mx == r) {
    // Adding 6 keeps the hue from going negative: (1, 0, 0.5) gives -0.5 + 6 = 5.5, a hue of about
    // 0.917.
    h = (g - b) / d + (g < b ? 6 : 0);
  } else if (mx == g) {
    h = (b - r) / d + 2;
  } else {
    h = (r - g) / d + 4;
  }
  return {h / 6, s, l, a};
}

Hsla rgb(uint32_t hex) {
  return from_rgb(((hex >> 16) & 0xff) / 255.f, ((hex >> 8) & 0xff) / 255.f, (hex & 0xff) / 255.f);
}

Hsla rgba(uint32_t hex) {
  return from_rgb(((hex >> 24) & 0xff) / 255.f, ((hex >> 16) & 0xff) / 255.f,
                  ((hex >> 8) & 0xff) / 255.f, (hex & 0xff) / 255.f);
}

bool Fill::is_transparent() const {
  if (auto c = std::get_if<Hsla>(&value)) return c->is_transparent();
  const auto& g = std::get<LinearGradient>(value);
  // A gradient without stops counts as transparent.
  return std::all_of(g.stops.begin(), g.stops.end(),
                     [](const ColorStop& s) { return s.color.is_transparent(); });
}

}  // namespace kit
