/*
 * Builds an outline by passing each step to a QPainterPath, converting its bounds back to floats.
 */
#include "kit/path.h"

#include <QPainterPath>

#include "kit/paint.h"

namespace kit {

Path::Path() : path_(std::make_shared<QPainterPath>()) {
  // Qt defaults to odd-even, which would leave a hole where two subpaths overlap.
  path_->setFillRule(Qt::WindingFill);
}

void Path::move_to(Point p) {
  path_->moveTo(p.x, p.y);
}

void Path::line_to(Point p) {
  path_->lineTo(p.x, p.y);
}

void Path::cubic_to(Point c1, Point c2, Point end) {
  path_->cubicTo(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}

void Path::close() {
  // Qt puts the current point at (0, 0) afterwards, so call move_to before the next line_to.
  path_->closeSubpath();
}

bool Path::empty() const {
  return path_->isEmpty();
}

Bounds Path::bounds() const {
  const QRectF r = path_->boundingRect();
  return {{static_cast<float>(r.x()), static_cast<float>(r.y())},
          {static_cast<float>(r.width()), static_cast<float>(r.height())}};
}

void fill_path(Painter& painter, const Path& path, const Fill& fill) {
  if (path.empty()) return;
  painter.fill_path(path.qt(), fill);
}

}  // namespace kit
