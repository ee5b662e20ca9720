#include "kit/picture.h"

#include <algorithm>

#include <QImage>
#include <QPainter>
#include <QTransform>

#include "kit/app.h"
#include "kit/paint.h"

namespace kit {

struct Picture::Raster {
  QImage image;
  // The device transform it was recorded for, and the device pixel of its top-left corner.
  QTransform device;
  QPoint at;
};

bool Picture::fits(Painter& painter) const {
  return raster_ && raster_->device == painter.qt().deviceTransform();
}

void Picture::record(App& app, Painter& painter, const Bounds& area,
                     const std::function<void(Painter&)>& paint) {
  raster_.reset();
  const QTransform device = painter.qt().deviceTransform();
  const QRect pixels = device.mapRect(area.to_qt()).toAlignedRect();
  if (pixels.isEmpty()) return;
  auto raster = std::make_shared<Raster>();
  raster->device = device;
  raster->at = pixels.topLeft();
  raster->image = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
  raster->image.fill(Qt::transparent);
  {
    QPainter qp(&raster->image);
    qp.setRenderHints(painter.qt().renderHints());
    // The painter's own coordinates, moved so that the raster's corner is its pixel (0, 0).
    qp.setTransform(device * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
    const Size viewport{std::max(area.right(), 0.f), std::max(area.bottom(), 0.f)};
    Painter offscreen(qp, viewport, painter.scale_factor(), app.text_system(), app.images(),
                      app.icons(), app.shadows());
    paint(offscreen);
  }
  raster_ = std::move(raster);
}

void Picture::draw(Painter& painter) const {
  if (!raster_) return;
  QPainter& qp = painter.qt();
  qp.save();
  // Device pixels one for one: undo whatever lies between the world and the device (the
  // device's pixel ratio), so that the blit is a plain copy with no resampling.
  const QTransform world = qp.worldTransform();
  const QTransform below = world.inverted() * qp.deviceTransform();
  qp.setWorldTransform(below.inverted());
  qp.drawImage(raster_->at, raster_->image);
  qp.restore();
}

}  // namespace kit
