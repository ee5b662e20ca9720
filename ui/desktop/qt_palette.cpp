/*
 * Translates the theme's colour roles into a QPalette and sets it on the whole application.
 * follow_theme_palette applies it once, then again from an observer of the global theme, both
 * through the same helper, so the first palette and later ones are built alike.
 */
#include "ui/desktop/qt_palette.h"

#include <QApplication>
#include <QPalette>

#include "kit/app.h"
#include "ui/core/palette.h"

namespace desktop {

namespace {

void apply_theme_palette(kit::App& app) {
  // With no global theme set yet, the application keeps the palette it has.
  if (const auto* current = app.try_global<theme::Theme>())
    QApplication::setPalette(theme_palette(*current));
}

}  // namespace

QPalette theme_palette(const theme::Theme& theme) {
  auto colour = [&theme](palette::Role role) { return theme.color(role).to_qcolor(); };
  // Bevels and frames (light, mid, dark, shadow) are made from the button and window colours.
  QPalette colours(colour(palette::kRaisedSurface), colour(palette::kSurface));
  colours.setColor(QPalette::WindowText, colour(palette::kPrimaryText));
  colours.setColor(QPalette::Base, colour(palette::kRaisedSurface));
  colours.setColor(QPalette::AlternateBase, colour(palette::kSurface));
  colours.setColor(QPalette::Text, colour(palette::kPrimaryText));
  colours.setColor(QPalette::BrightText, colour(palette::kStrongText));
  colours.setColor(QPalette::PlaceholderText, colour(palette::kGreyText));
  colours.setColor(QPalette::ButtonText, colour(palette::kPrimaryText));
  colours.setColor(QPalette::ToolTipBase, colour(palette::kFloatingSurface));
  colours.setColor(QPalette::ToolTipText, colour(palette::kPrimaryText));
  colours.setColor(QPalette::Highlight, colour(palette::kAccent));
  colours.setColor(QPalette::HighlightedText, colour(palette::kTextOnAccent));
  colours.setColor(QPalette::Link, colour(palette::kAccent));
  colours.setColor(QPalette::LinkVisited, colour(palette::kAccent));
  // setColor without a group writes the active, inactive and disabled groups alike, so this loop
  // has to come after the calls above; placed earlier, its grey would be overwritten by the
  // primary text colour.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    colours.setColor(QPalette::Disabled, role, colour(palette::kGreyText));
  return colours;
}

kit::Subscription follow_theme_palette(kit::App& app) {
  // The observer reports later changes, so the theme already in place is applied here.
  apply_theme_palette(app);
  return app.observe_global<theme::Theme>([](kit::App& app) { apply_theme_palette(app); });
}

}  // namespace desktop
