#include "ui/desktop/session.h"

#include <cstdlib>
#include <utility>

#include <QGuiApplication>

#include "kit/app.h"
#include "ui/desktop/hotkeys.h"
#include "ui/desktop/status_item.h"

namespace desktop {

namespace {
constexpr const char* kDesktopEntry = "velloran";
}  // namespace

void prefer_x11() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  if ((chosen && *chosen) || !wayland || !*wayland || !x11 || !*x11) return;
  setenv("QT_QPA_PLATFORM", "xcb", 1);
}

void join_session(kit::App& app, std::function<void(kit::App&)> quit) {
  QGuiApplication::setDesktopFileName(kDesktopEntry);
  QObject::connect(static_cast<QGuiApplication*>(QCoreApplication::instance()),
                   &QGuiApplication::lastWindowClosed, [&app, quit = std::move(quit)] {
                     if (!desktop::status_item_on_tray() && !desktop::hotkeys_grabbed()) quit(app);
                   });
}

}  // namespace desktop
