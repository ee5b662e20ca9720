#include "ui/desktop/alert.h"

#include <cstdlib>

#include <QGuiApplication>
#include <QMessageBox>
#include <QPalette>

namespace desktop {

namespace {

// The theme's colour numbers that the palette takes.
constexpr int kSurface = 0;
constexpr int kRaisedSurface = 2;
constexpr int kPrimaryText = 6;
constexpr int kGreyText = 13;
constexpr int kAccent = 16;
constexpr int kTextOnAccent = 30;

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

QPalette theme_palette(const theme::Theme& theme) {
  auto colour = [&theme](int n) { return theme.color(n).to_qcolor(); };
  QPalette palette;
  palette.setColor(QPalette::Window, colour(kSurface));
  palette.setColor(QPalette::WindowText, colour(kPrimaryText));
  palette.setColor(QPalette::Base, colour(kRaisedSurface));
  palette.setColor(QPalette::AlternateBase, colour(kSurface));
  palette.setColor(QPalette::Text, colour(kPrimaryText));
  palette.setColor(QPalette::PlaceholderText, colour(kGreyText));
  palette.setColor(QPalette::Button, colour(kRaisedSurface));
  palette.setColor(QPalette::ButtonText, colour(kPrimaryText));
  palette.setColor(QPalette::Highlight, colour(kAccent));
  palette.setColor(QPalette::HighlightedText, colour(kTextOnAccent));
  palette.setColor(QPalette::Link, colour(kAccent));
  return palette;
}

std::unique_ptr<QMessageBox> make_alert(const theme::Theme& theme, const std::string& text,
                                        const std::string& detail) {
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
  box->exec();
  return true;
}

}  // namespace desktop
