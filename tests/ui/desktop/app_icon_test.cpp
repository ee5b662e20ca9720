#include "ui/desktop/app_icon.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace {

TEST(AppIcon, IsDrawnAtTheUsualSizes) {
  const QIcon icon = app_icon::icon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.availableSizes().size(), 7);
  EXPECT_EQ(icon.pixmap(256, 256).size(), QSize(256, 256));

  app_icon::install();
  EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
}

}  // namespace
