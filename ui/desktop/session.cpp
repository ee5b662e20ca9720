#include "ui/desktop/session.h"

#include <QGuiApplication>

#include "kit/app.h"

namespace desktop {

namespace {
constexpr const char* kDesktopEntry = "velloran";
}  // namespace

void join_session(kit::App& app) {
  QGuiApplication::setDesktopFileName(kDesktopEntry);
  QObject::connect(static_cast<QGuiApplication*>(QCoreApplication::instance()),
                   &QGuiApplication::lastWindowClosed, [&app] { app.quit(); });
}

}  // namespace desktop
