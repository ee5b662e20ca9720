/*
 * Checks the program's icon twice: as PNG bytes, decoded to look at size and transparency, and as
 * the window icon Qt reports after it is installed.
 */
#include "ui/desktop/app_icon.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

namespace {

TEST(AppIcon, IsAThousandAndTwentyFourPixelRgbaPng) {
  const auto bytes = app_icon::png();
  // A PNG opens with an eight-byte signature, so a real picture must be longer.
  ASSERT_GT(bytes.size(), 8u);
  QImage image;
  ASSERT_TRUE(image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG"));
  EXPECT_EQ(image.size(), QSize(1024, 1024));
  EXPECT_TRUE(image.hasAlphaChannel());
  // The rounded square leaves the corners clear and fills the middle.
  EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);
  EXPECT_EQ(qAlpha(image.pixel(512, 60)), 255);
}

TEST(AppIcon, InstallsAsTheWindowIconAgainAndAgain) {
  ASSERT_FALSE(app_icon::icon().isNull());
  // The second pass shows that installing again leaves a usable icon.
  for (int i = 0; i < 2; ++i) {
    app_icon::install();
    const QIcon installed = QGuiApplication::windowIcon();
    ASSERT_FALSE(installed.isNull());
    EXPECT_EQ(installed.pixmap(256, 256).size(), QSize(256, 256));
  }
}

}  // namespace
