#include "kit/video_corners.h"

#include <algorithm>

#include <QPainterPath>

#include "kit/paint.h"

namespace kit {

void fill_outside_corner(Painter& painter, const Bounds& box, BoxCorner corner, float radius,
                         float outset, const Hsla& color) {
  const float r = std::clamp(radius, 0.f, std::min(box.size.width, box.size.height) / 2);
  if (r <= 0 || color.is_transparent()) return;
  const bool left = corner == BoxCorner::TopLeft || corner == BoxCorner::BottomLeft;
  const bool top = corner == BoxCorner::TopLeft || corner == BoxCorner::TopRight;
  const float sx = left ? 1.f : -1.f;  // from the corner into the box
  const float sy = top ? 1.f : -1.f;
  const QPointF c(left ? box.left() : box.right(), top ? box.top() : box.bottom());
  const QPointF out(c.x() - sx * outset, c.y() - sy * outset);
  // The arc's square around the corner's circle, and where the arc starts (Qt's angles run
  // counter-clockwise from 3 o'clock, y up).
  const QRectF circle(left ? c.x() : c.x() - 2 * r, top ? c.y() : c.y() - 2 * r, 2 * r, 2 * r);
  const double start = left ? (top ? 90 : 180) : (top ? 0 : 270);
  QPainterPath path;
  path.moveTo(out);
  path.lineTo(c.x() + sx * r, out.y());
  path.lineTo(c.x() + sx * r, c.y());
  path.arcTo(circle, left == top ? start : start + 90, left == top ? 90 : -90);
  path.lineTo(out.x(), c.y() + sy * r);
  path.closeSubpath();
  painter.fill_path(path, Fill(color));
}

}  // namespace kit
