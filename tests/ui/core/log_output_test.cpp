#include "ui/core/log_output.h"

#include <stdlib.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "kit/stderr_lines.h"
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

// The log is the program's diagnostics: on standard error, as the desktop's programs write
// theirs, and nothing of it on standard output, which a script reading the program gets.
TEST(LogOutput, LinesGoToStandardErrorAlone) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  core::setup_log_output();  // over the captured standard error
  core::log_target("velloran::lib")->info("opened a library");
  spdlog::warn("a warning");
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  core::setup_log_output();
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find(" info velloran::lib] opened a library\n"), std::string::npos) << err;
  EXPECT_NE(err.find(" warning velloran] a warning\n"), std::string::npos) << err;
}

// While the lines that libraries write to standard error are caught for the log, the log's own
// lines still go out as they are, not back into the log among them.
TEST(LogOutput, LinesStayOutOfTheCaughtStandardError) {
  core::setup_log_output();
  std::vector<std::string> caught;
  kit::set_stderr_line_handler([&](std::string_view line) { caught.emplace_back(line); });
  kit::catch_stderr_lines([] {
    spdlog::warn("a line of the log");
    std::fputs("a line of a library\n", stderr);
  });
  kit::set_stderr_line_handler({});
  EXPECT_EQ(caught, std::vector<std::string>{"a line of a library"});
}

}  // namespace
