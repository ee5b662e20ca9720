#include "ui/desktop/app_icon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "ui/widgets/icons.h"

namespace app_icon {

QIcon icon() {
  const icons::Assets assets;
  const auto bytes = assets.load("app-icon.svg");
  if (!bytes) return {};
  QSvgRenderer renderer(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
  if (!renderer.isValid()) return {};
  QIcon out;
  for (int side : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    out.addPixmap(pixmap);
  }
  return out;
}

void install() {
  QIcon drawn = icon();
  if (drawn.isNull()) return;
  QGuiApplication::setWindowIcon(drawn);
}

}  // namespace app_icon
