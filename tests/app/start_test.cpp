/*
 * Checks that the startup theme is light only when "light" stands as a whole state among the
 * "+"-separated demo states.
 */
#include "app/start.h"

#include <optional>
#include <string_view>

#include <gtest/gtest.h>

namespace {

TEST(Theme, StartupThemeFollowsDemoStates) {
  struct Case {
    std::optional<std::string_view> demo;
    bool light;
  };
  // The row with \xff is not valid UTF-8, and its light state does not count.
  const Case cases[] = {
      {std::nullopt, false}, {"light", true},       {"selected+light", true},
      {"light:1", false},    {"lighter", false},    {"ring:2+light", true},
      {"", false},           {"\xff+light", false}, {"info+lightx", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.demo.value_or("(unset)"));
    EXPECT_EQ(app::startup_theme(c.demo).is_light, c.light);
  }
}

}  // namespace
