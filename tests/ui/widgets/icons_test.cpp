#include "ui/widgets/icons.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "ui/widgets/app_icon.h"

namespace {

TEST(Icons, ServesTheCompiledInPictures) {
  icons::Assets assets;
  auto icon = assets.load("app-icon.svg");
  ASSERT_TRUE(icon);
  EXPECT_NE(icon->find("<svg"), std::string_view::npos);
  EXPECT_FALSE(assets.load("icons/no-such-icon.svg"));

  const auto all = assets.list("");
  EXPECT_NE(std::find(all.begin(), all.end(), "app-icon.svg"), all.end());
  EXPECT_TRUE(assets.list("nothing/").empty());
  EXPECT_EQ(icons::icon_path("x"), "icons/x.svg");
}

TEST(AppIcon, IsDrawnAtTheUsualSizes) {
  const QIcon icon = app_icon::icon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.availableSizes().size(), 7);
  EXPECT_EQ(icon.pixmap(256, 256).size(), QSize(256, 256));

  app_icon::install();
  EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
}

}  // namespace
