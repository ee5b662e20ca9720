// A canvas to paint on in tests, and the comparison of two paintings.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QImage>
#include <QPainter>

#include "kit/app.h"
#include "kit/paint.h"

namespace kit {

// A canvas of `size` logical px at a scale factor over an opaque backdrop, its painter moved
// by `shift`; `paint` draws on it.
template <class F>
QImage paint_canvas(App& app, Size size, float scale, Point shift, F&& paint) {
  QImage image(static_cast<int>(std::ceil(size.width * scale)),
               static_cast<int>(std::ceil(size.height * scale)),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(QColor(30, 40, 50));
  QPainter qp(&image);
  qp.setRenderHint(QPainter::Antialiasing);
  qp.translate(shift.x, shift.y);
  Painter painter(qp, size, scale, app.text_system(), app.images(), app.icons(), app.shadows());
  paint(painter);
  return image;
}

// The largest difference of any channel of any pixel, 0-255.
inline int largest_difference(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      most = std::max(
          {most, std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
           std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
    }
  }
  return most;
}

}  // namespace kit
