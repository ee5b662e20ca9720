// Qt's own widgets (the menu bar, file dialogs, message boxes) in the theme's colours: the
// theme as a Qt palette, and the application's palette kept to the current theme.
#pragma once

#include "kit/entity.h"
#include "ui/core/theme.h"

class QPalette;

namespace kit {
class App;
}

namespace desktop {

// The theme's colours as a Qt palette: surfaces, text, buttons, the accent, and greyed text for
// what is disabled.
QPalette theme_palette(const theme::Theme& theme);

// Gives the application the palette of the current theme now and after each change of it;
// the widgets follow until the subscription ends.
kit::Subscription follow_theme_palette(kit::App& app);

}  // namespace desktop
