/*
 * Sizes the picture by raising the stage box to its least size, fitting the aspect inside it, then
 * centring the result in the card above the dock's band.
 */
#include "ui/media/preview_geometry.h"

#include <algorithm>
#include <cmath>

namespace preview_geometry {

kit::Size stage_area(float width, float height) {
  return {std::max(width, kMinStageWidth), std::max(height - kStageHeightTaken, kMinStageHeight)};
}

kit::Size fit_aspect(float aspect, kit::Size box) {
  float w = 0, h = 0;
  // An aspect of 2 in a 300 × 200 box: 1.5 is not above 2, so the width fills and the result is
  // 300 × 150.
  if (box.width / box.height > aspect) {
    h = box.height;
    w = box.height * aspect;
  } else {
    w = box.width;
    h = box.width / aspect;
  }
  return {std::max(std::round(w), 1.0f), std::max(std::round(h), 1.0f)};
}

kit::Size fit_pixels(float width, float height, kit::Size box) {
  return fit_aspect(width / std::max(height, 1.0f), box);
}

kit::Bounds stage_rect(float aspect, kit::Size workspace, const kit::Bounds& card) {
  // The floors win over a small workspace: at height 200 the box is 160 high, not 116, and
  // centring can then put the origin outside the card.
  const kit::Size box{std::max(workspace.width, kMinStageWidth),
                      std::max(workspace.height - kStageHeightTaken, kMinStageHeight)};
  const kit::Size fitted = fit_aspect(aspect, box);
  return {{card.origin.x + (card.size.width - fitted.width) * 0.5f,
           card.origin.y + (card.size.height - kDockBand - fitted.height) * 0.5f},
          fitted};
}

kit::Bounds shrink(const kit::Bounds& rect, float factor) {
  // Half of the lost size goes to each side: a width of 200 at factor 0.95 moves the left edge by
  // 5 and leaves 190.
  const float dx = rect.size.width * (1 - factor) / 2;
  const float dy = rect.size.height * (1 - factor) / 2;
  return {{rect.origin.x + dx, rect.origin.y + dy},
          {rect.size.width * factor, rect.size.height * factor}};
}

kit::Bounds lerp(const kit::Bounds& a, const kit::Bounds& b, float t) {
  auto mix = [t](float x, float y) { return x + (y - x) * t; };
  return {{mix(a.origin.x, b.origin.x), mix(a.origin.y, b.origin.y)},
          {mix(a.size.width, b.size.width), mix(a.size.height, b.size.height)}};
}

}  // namespace preview_geometry
