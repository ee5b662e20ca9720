/*
 * Reports a fatal problem in a modal Qt box, if the session has a screen to show it on. show_alert
 * checks that first, then builds the box and blocks in it; the box is freed when the call returns.
 */
#include "ui/desktop/alert.h"

#include <cstdlib>

#include <QGuiApplication>
#include <QMessageBox>
#include <QPalette>

#include "ui/desktop/qt_palette.h"

namespace desktop {

namespace {

// A variable that is set but empty counts as unset.
bool set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

bool can_show_alert() {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

std::unique_ptr<QMessageBox> make_alert(const theme::Theme& theme, const std::string& text,
                                        const std::string& detail) {
  // A QMessageBox is a widget, so the QApplication must exist before this runs.
  auto box = std::make_unique<QMessageBox>();
  box->setWindowTitle(QString::fromLatin1(kAlertTitle));
  box->setIcon(QMessageBox::Critical);
  box->setTextFormat(Qt::PlainText);  // a folder's name is not mark-up
  box->setText(QString::fromStdString(text));
  box->setInformativeText(QString::fromStdString(detail));
  box->setStandardButtons(QMessageBox::Ok);
  box->setPalette(theme_palette(theme));
  return box;
}

bool show_alert(const theme::Theme& theme, const std::string& text, const std::string& detail) {
  if (!can_show_alert()) return false;
  auto box = make_alert(theme, text, detail);
  // Runs its own event loop until the user closes the box.
  box->exec();
  return true;
}

}  // namespace desktop
