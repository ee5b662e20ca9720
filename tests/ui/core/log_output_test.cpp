#include "ui/core/log_output.h"

#include <stdlib.h>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "ui/core/log_target.h"

namespace {

TEST(LogOutput, NoColorTurnsColoursOffOnlyWhenNotEmpty) {
  EXPECT_EQ(core::log_color_mode(std::nullopt), spdlog::color_mode::automatic);
  EXPECT_EQ(core::log_color_mode(""), spdlog::color_mode::automatic);
  EXPECT_EQ(core::log_color_mode("1"), spdlog::color_mode::never);
}

TEST(LogOutput, FilterFromTheEnvironment) {
  struct Case {
    const char* filter;  // nullptr: unset
    spdlog::level::level_enum lib_level;
    spdlog::level::level_enum other_level;
  };
  const Case cases[] = {
      {nullptr, spdlog::level::info, spdlog::level::info},
      {"", spdlog::level::info, spdlog::level::info},
      {"debug", spdlog::level::debug, spdlog::level::debug},
      {"nonsense", spdlog::level::info, spdlog::level::info},
      {"warn,velloran::lib=trace", spdlog::level::trace, spdlog::level::warn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter ? c.filter : "(unset)");
    if (c.filter) {
      setenv("VELLORAN_LOG", c.filter, 1);
    } else {
      unsetenv("VELLORAN_LOG");
    }
    core::setup_log_output();
    EXPECT_EQ(core::log_target("velloran::lib")->level(), c.lib_level);
    EXPECT_EQ(core::log_target("velloran::settings")->level(), c.other_level);
    EXPECT_EQ(spdlog::default_logger()->level(), c.other_level);
    EXPECT_EQ(spdlog::default_logger()->name(), "velloran");
  }
  unsetenv("VELLORAN_LOG");
  core::setup_log_output();
}

}  // namespace
