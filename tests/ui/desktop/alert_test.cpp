/*
 * Checks the alert box built from a theme and two texts, and the refusal to show one where nobody
 * could see it. The first test only builds the box and reads its properties, so nothing has to be
 * closed.
 */
#include "ui/desktop/alert.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPalette>

namespace {

TEST(Alert, TheBoxHasTheTextAboveTheDetailInTheThemesColours) {
  for (const theme::Theme& theme : {theme::Theme::dark(), theme::Theme::light()}) {
    SCOPED_TRACE(theme.is_light ? "light" : "dark");
    auto box = desktop::make_alert(theme, "Can't open \u201c/a/<b>lib</b>\u201d.", "the detail");
    EXPECT_EQ(box->windowTitle(), "Velloran");
    // The tags in the folder name must come back as typed, not be taken as markup.
    EXPECT_EQ(box->text(), QString::fromUtf8("Can't open \u201c/a/<b>lib</b>\u201d."));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);  // a folder's name is shown as it is
    EXPECT_EQ(box->informativeText(), "the detail");
    EXPECT_TRUE(box->standardButtons() == QMessageBox::StandardButtons(QMessageBox::Ok));
    // Each palette entry has to follow the theme passed in, so the loop checks them for both.
    const QPalette& palette = box->palette();
    EXPECT_EQ(palette.color(QPalette::Window), theme.color(palette::kSurface).to_qcolor());
    EXPECT_EQ(palette.color(QPalette::WindowText), theme.color(palette::kPrimaryText).to_qcolor());
    EXPECT_EQ(palette.color(QPalette::Button), theme.color(palette::kRaisedSurface).to_qcolor());
    EXPECT_EQ(palette.color(QPalette::Highlight), theme.color(palette::kAccent).to_qcolor());
  }
}

// Tests and scripts run on the offscreen platform: nothing waits there for a box to close.
TEST(Alert, NoBoxWhereNoneCanBeSeen) {
  EXPECT_FALSE(desktop::can_show_alert());
  EXPECT_FALSE(desktop::show_alert(theme::Theme::dark(), "text", "detail"));
}

}  // namespace
