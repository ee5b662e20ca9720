/*
 * Turns Qt's screens and cursor position into the kit's float types, finds the screen under a
 * point, and serves as Platform's default answers, which an override replaces.
 */
#include "kit/screen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "kit/platform.h"

namespace kit {
namespace {

Bounds bounds_of(const QRect& r) {
  return bounds(static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.width()),
                static_cast<float>(r.height()));
}

}  // namespace

std::vector<Screen> qt_screens() {
  std::vector<Screen> out;
  for (QScreen* s : QGuiApplication::screens()) {
    out.push_back({s->name().toStdString(), bounds_of(s->geometry()),
                   bounds_of(s->availableGeometry()), static_cast<float>(s->devicePixelRatio())});
  }
  return out;
}

Point qt_pointer_location() {
  QPoint p = QCursor::pos();
  return {static_cast<float>(p.x()), static_cast<float>(p.y())};
}

// The result points into the caller's vector, so it holds only while that vector lives unchanged.
// Where frames overlap, the earlier screen wins.
const Screen* screen_at(const std::vector<Screen>& screens, Point p) {
  for (const auto& s : screens) {
    if (s.frame.contains(p)) return &s;
  }
  return nullptr;
}

std::vector<Screen> Platform::screens() {
  return qt_screens();
}

Point Platform::pointer_location() {
  return qt_pointer_location();
}

}  // namespace kit
