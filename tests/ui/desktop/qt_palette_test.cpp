/*
 * Publishes one theme after another on the app and compares the palettes of stock Qt widgets with
 * the theme's colours, role by role. The subscription from follow_theme_palette links the two, and
 * the app has to run until idle after each switch before the widgets are read.
 */
#include "ui/desktop/qt_palette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>

#include "kit/app.h"
#include "kit/color.h"
#include "ui/core/palette.h"

namespace {

// Qt's own widgets take the theme's colours, made before or after a switch of theme.
TEST(QtPalette, QtsOwnWidgetsFollowTheTheme) {
  // The application palette is shared by the whole process, so it is saved before anything here
  // can change it.
  const QPalette before = QApplication::palette();
  kit::App app(kit::AppOptions::for_testing());
  app.set_global(theme::Theme::dark());
  kit::Subscription following = desktop::follow_theme_palette(app);
  QMessageBox made_in_dark;
  QMenuBar bar;
  // Going dark, light, dark covers a switch in both directions. The message box and the menu bar
  // live through all rounds, while the file dialog is made anew after each switch.
  for (const theme::Theme& theme : {theme::Theme::dark(), theme::Theme::light(),
                                    theme::Theme::dark()}) {
    SCOPED_TRACE(theme.is_light ? "light" : "dark");
    app.set_global(theme);
    app.run_until_idle();
    QFileDialog dialog;
    // The element type is spelled out because pointers to three different widget classes would not
    // deduce to one list type.
    for (const QWidget* widget : std::initializer_list<const QWidget*>{&made_in_dark, &bar,
                                                                      &dialog}) {
      SCOPED_TRACE(widget->metaObject()->className());
      const QPalette& palette = widget->palette();
      EXPECT_EQ(palette.color(QPalette::Window), theme.color(palette::kSurface).to_qcolor());
      EXPECT_EQ(palette.color(QPalette::WindowText),
                theme.color(palette::kPrimaryText).to_qcolor());
      EXPECT_EQ(palette.color(QPalette::Button), theme.color(palette::kRaisedSurface).to_qcolor());
      EXPECT_EQ(palette.color(QPalette::Highlight), theme.color(palette::kAccent).to_qcolor());
      // Selected text, on the accent, is white in both themes.
      EXPECT_EQ(palette.color(QPalette::HighlightedText), kit::white().to_qcolor());
    }
  }
  // The subscription ends first, so that nothing still following the theme can replace the
  // restored palette.
  following.reset();
  QApplication::setPalette(before);
}

}  // namespace
