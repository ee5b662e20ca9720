#include "ui/widgets/icons.h"

#include <algorithm>

#include <gtest/gtest.h>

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

}  // namespace
