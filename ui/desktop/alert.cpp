#include "ui/desktop/alert.h"

#include <cstdlib>

#include <QGuiApplication>
#include <QMessageBox>
#include <QPalette>

#include "ui/shell/palette.h"

namespace desktop {

namespace {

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
  QPalette colours;
  colours.setColor(QPalette::Window, colour(palette::kSurface));
  colours.setColor(QPalette::WindowText, colour(palette::kPrimaryText));
  colours.setColor(QPalette::Base, colour(palette::kRaisedSurface));
  colours.setColor(QPalette::AlternateBase, colour(palette::kSurface));
  colours.setColor(QPalette::Text, colour(palette::kPrimaryText));
  colours.setColor(QPalette::PlaceholderText, colour(palette::kGreyText));
  colours.setColor(QPalette::Button, colour(palette::kRaisedSurface));
  colours.setColor(QPalette::ButtonText, colour(palette::kPrimaryText));
  colours.setColor(QPalette::Highlight, colour(palette::kAccent));
  colours.setColor(QPalette::HighlightedText, colour(palette::kTextOnDanger));  // white on a strong fill
  colours.setColor(QPalette::Link, colour(palette::kAccent));
  return colours;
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
