/*
 * Decodes the built-in PNG and sets it as the window icon. A failed decode travels as a null
 * QIcon, which install() checks before it changes anything.
 */
#include "ui/desktop/app_icon.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include "ui/app_icon_png.h"

namespace app_icon {

std::span<const unsigned char> png() {
  return picture::velloran;
}

QIcon icon() {
  const auto bytes = png();
  QImage image;
  if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG")) return {};
  return QIcon(QPixmap::fromImage(std::move(image)));
}

void install() {
  const QIcon decoded = icon();
  if (decoded.isNull()) return;
  QGuiApplication::setWindowIcon(decoded);
}

}  // namespace app_icon
