/*
 * Works out how the backdrop looks at a point under a box's shadows, and paints the box's corners
 * with the result. While painting, corner_masks picks one sample point per corner, shadow_shading
 * blends the shadows into the backdrop there in list order, and erf_approx gives each shadow edge
 * its soft falloff. Nothing is kept between paints.
 */
#include "ui/media/video_corners.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kit/video_corners.h"
#include "ui/core/theme.h"

namespace playback {

namespace {

// The square corner is taken this far outside the stage, and the colour is sampled a quarter of
// the radius from it along the diagonal.
constexpr float kOutset = 1;
constexpr float kSampleFraction = 0.25f;
constexpr float kMinBlur = 0.01f;
constexpr float kInvSqrt2 = 0.70710677f;

}  // namespace

float erf_approx(float x) {
  constexpr float p = 0.3275911f;
  constexpr float a1 = 0.2548296f, a2 = -0.28449675f, a3 = 1.4214137f, a4 = -1.4531521f,
                  a5 = 1.0614054f;
  // The polynomial holds for x ≥ 0 only, so it runs on |x| and the sign is put back: erf(-x) =
  // -erf(x).
  const float sign = x < 0 ? -1.f : 1.f;
  const float ax = std::abs(x);
  const float t = 1.f / (1.f + p * ax);
  const float y = 1.f - (((((a5 * t + a4) * t) + a3) * t + a2) * t + a1) * t * std::exp(-ax * ax);
  return sign * y;
}

kit::Hsla shadow_shading(kit::Hsla backdrop, const kit::Bounds& box,
                         const std::vector<kit::BoxShadow>& shadows, kit::Point point) {
  theme::Rgba c = theme::to_rgb(backdrop);
  for (const kit::BoxShadow& shadow : shadows) {
    const float left = box.left() + shadow.offset.x - shadow.spread;
    const float right = box.right() + shadow.offset.x + shadow.spread;
    const float top = box.top() + shadow.offset.y - shadow.spread;
    const float bottom = box.bottom() + shadow.offset.y + shadow.spread;
    // Blur acts as a Gaussian's standard deviation; the minimum keeps a blur of 0 from dividing by
    // zero and leaves a nearly hard edge.
    const float k = kInvSqrt2 / std::max(shadow.blur, kMinBlur);
    // Coverage along x: near 1 deep inside, 0.5 on the edge of a box much wider than the blur,
    // near 0 far outside.
    const float cover_x = (erf_approx(k * (point.x - left)) - erf_approx(k * (point.x - right))) / 2;
    const float cover_y = (erf_approx(k * (point.y - top)) - erf_approx(k * (point.y - bottom))) / 2;
    const theme::Rgba s = theme::to_rgb(shadow.color);
    // Black at alpha 0.4, halfway along a long edge: 0.5 × 1 × 0.4 = 0.2, so a 0.9 channel becomes
    // 0.72.
    const float f = std::clamp(cover_x * cover_y * shadow.color.a, 0.f, 1.f);
    c.r += (std::min(s.r, 1.f) - c.r) * f;
    c.g += (std::min(s.g, 1.f) - c.g) * f;
    c.b += (std::min(s.b, 1.f) - c.b) * f;
  }
  kit::Hsla out = theme::to_hsla(c);
  out.a = backdrop.a;
  return out;
}

kit::Element corner_masks(kit::Hsla backdrop, std::vector<kit::BoxShadow> shadows, float radius) {
  return kit::canvas([backdrop, shadows = std::move(shadows), radius](
                         const kit::Bounds& box, kit::Window&, kit::Painter& painter) {
           struct Corner {
             kit::BoxCorner which;
             kit::Point outer;
             float dx, dy;  // towards the stage
           };
           const Corner corners[] = {
               {kit::BoxCorner::TopLeft, {box.left() - kOutset, box.top() - kOutset}, 1, 1},
               {kit::BoxCorner::TopRight, {box.right() + kOutset, box.top() - kOutset}, -1, 1},
               {kit::BoxCorner::BottomRight, {box.right() + kOutset, box.bottom() + kOutset}, -1, -1},
               {kit::BoxCorner::BottomLeft, {box.left() - kOutset, box.bottom() + kOutset}, 1, -1},
           };
           for (const Corner& c : corners) {
             // A quarter of the radius from the outer point along the diagonal.
             const float step = radius * kSampleFraction * kInvSqrt2;
             // With radius 16 the step is about 2.83, so a box at (0, 0) samples its top-left
             // corner at (1.83, 1.83).
             const kit::Point at{c.outer.x + c.dx * step, c.outer.y + c.dy * step};
             kit::fill_outside_corner(painter, box, c.which, radius, kOutset,
                                      shadow_shading(backdrop, box, shadows, at));
           }
         })
      .absolute()
      .inset(0);
}

}  // namespace playback
