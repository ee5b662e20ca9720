/*
 * Checks how command-line arguments become either a CommandLine or an exit status, and how a start
 * then settles on its library. The parsing tests go through parse() and look at which side of the
 * variant comes back: an int means the run ends there with that status. The last test leaves the
 * parser out and hands launch_options a path and settings directly.
 */
#include "app/cli.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "app/start.h"
#include "ui/temp_home.h"

namespace {

std::variant<app::CommandLine, int> parse(std::vector<const char*> args) {
  // The parser expects the program name in element 0, so tests list only the real arguments, and
  // parse({}) still passes a count of 1.
  args.insert(args.begin(), "velloran");
  return app::parse_command_line(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, LibraryOption) {
  auto with = parse({"--library", "/libs/x y"});
  ASSERT_TRUE(std::holds_alternative<app::CommandLine>(with));
  EXPECT_EQ(std::get<app::CommandLine>(with).library, std::filesystem::path("/libs/x y"));

  auto without = parse({});
  ASSERT_TRUE(std::holds_alternative<app::CommandLine>(without));
  EXPECT_FALSE(std::get<app::CommandLine>(without).library.has_value());
}

TEST(CommandLine, ParserEndsTheRun) {
  EXPECT_EQ(std::get<int>(parse({"--version"})), 0);
  EXPECT_EQ(std::get<int>(parse({"-h"})), 0);
  for (auto args : std::vector<std::vector<const char*>>{{"--library"},
                                                         {"-l", "x"},
                                                         {"--bogus"},
                                                         {"--library", "a", "--library", "b"},
                                                         {"--library", ""},
                                                         {"--library="}}) {
    auto result = parse(args);
    // Checked first because std::get<int> throws when the variant holds a CommandLine.
    ASSERT_TRUE(std::holds_alternative<int>(result));
    EXPECT_NE(std::get<int>(result), 0);
  }
}

TEST(CommandLine, HelpOpensWithTheAboutLineThenTheUsage) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(std::get<int>(parse({"--help"})), 0);
  const std::string help = testing::internal::GetCapturedStdout();
  // If the heading were missing, find would give npos and substr the whole help, so the comparison
  // would fail then too.
  EXPECT_EQ(help.substr(0, help.find("Options:")),
            "Visual bookmark library\nUsage: velloran [OPTIONS]\n\n");
}

// What a plain start opens, as the manual page and the README say it: the settings file's
// library, which only a start without --library records.
TEST(CommandLine, HelpSaysWhichLibraryAPlainStartOpens) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(std::get<int>(parse({"--help"})), 0);
  std::string help;
  // Each run of whitespace becomes one space, so the phrases below match wherever the help wraps
  // its lines.
  for (char c : testing::internal::GetCapturedStdout()) {
    // The cast matters for bytes above 127: isspace is undefined for a negative char other than
    // EOF.
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!help.empty() && help.back() != ' ') help += ' ';
    } else {
      help += c;
    }
  }
  for (const char* said :
       {"used for this run only and not remembered",
        "Without it: the library the settings file names (the last one opened without "
        "--library), else `~/Pictures/Velloran Library`"}) {
    EXPECT_NE(help.find(said), std::string::npos) << said << "\n" << help;
  }
  EXPECT_EQ(help.find("the last library opened"), std::string::npos) << help;
}

TEST(CommandLine, LibraryChoice) {
  TempHome home;
  settings::Settings remembered;
  remembered.library = "/libs/last";

  // A given library wins over the remembered one and turns off both remembering and the import.
  auto given = app::launch_options(std::filesystem::path("/libs/given"), remembered);
  EXPECT_EQ(given.library, "/libs/given");
  EXPECT_FALSE(given.remember_library);
  EXPECT_FALSE(given.import_orlith);

  auto last = app::launch_options(std::nullopt, remembered);
  EXPECT_EQ(last.library, "/libs/last");
  EXPECT_TRUE(last.remember_library);
  EXPECT_TRUE(last.import_orlith);

  // With neither a given nor a remembered library, the paths fall back to places under the
  // temporary home.
  auto fresh = app::launch_options(std::nullopt, settings::Settings{});
  EXPECT_EQ(fresh.library, home.home() / "Pictures/Velloran Library");
  EXPECT_EQ(fresh.cache_dir, home.home() / ".cache/velloran");
}

}  // namespace
