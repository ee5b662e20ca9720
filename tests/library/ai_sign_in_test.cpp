#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "library/ai.h"
#include "library/util/folders.h"
#include "support/env_guard.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::read_file;
using test_support::write_file;

// Waits (without timing anything) until the file exists, for at most about ten seconds.
bool appears(const fs::path& path) {
  for (int i = 0; i < 1000 && !fs::exists(path); ++i) std::this_thread::sleep_for(10ms);
  return fs::exists(path);
}

class AiSignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    util::folders::set_root_for_testing(dir_ / "home");
    env_.set("PATH", (dir_ / "bin").string() + ":/usr/bin:/bin");
    env_.set("VL_RECORD", (dir_ / "record").string());
    env_.set("CODEX_EXECUTABLE", std::nullopt);
    fs::create_directories(dir_ / "record");
  }
  void TearDown() override { util::folders::clear_root_for_testing(); }

  fs::path script(const fs::path& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  test_support::TempDir dir_{"vl-ai-sign-in-"};
  test_support::EnvGuard env_;
};

TEST_F(AiSignIn, ClaudeCodeLogsInInATerminalStartedWithoutAShell) {
  // A tool path that a shell or a script would break apart.
  fs::path tool = script(dir_ / "odd \"tools\" $(x)" / "claude", "exit 0");
  env_.set("CLAUDE_CODE_EXECUTABLE", tool.string());
  script(dir_ / "bin/x-terminal-emulator",
         "printf '%s\\n' \"$@\" > \"$VL_RECORD/args.part\"; mv \"$VL_RECORD/args.part\" "
         "\"$VL_RECORD/args\"");

  ASSERT_TRUE(ai::launch_sign_in(ai::Provider::ClaudeCode).ok());
  ASSERT_TRUE(appears(dir_ / "record/args"));
  EXPECT_EQ(read_file(dir_ / "record/args"), "-e\n" + tool.string() + "\n/login\n");
}

TEST_F(AiSignIn, CodexLogsInOnItsOwnAndFailuresSayWhy) {
  // Written aside and moved into place: the record appears whole, never empty.
  fs::path codex =
      script(dir_ / "tools/codex",
             "printf '%s' \"$*\" > \"$VL_RECORD/codex.part\"; mv \"$VL_RECORD/codex.part\" "
             "\"$VL_RECORD/codex\"");
  env_.set("CODEX_EXECUTABLE", codex.string());
  ASSERT_TRUE(ai::launch_sign_in(ai::Provider::Codex).ok());
  ASSERT_TRUE(appears(dir_ / "record/codex"));
  EXPECT_EQ(read_file(dir_ / "record/codex"), "login");

  // Found but not runnable.
  fs::permissions(codex, fs::perms::owner_read | fs::perms::owner_write);
  auto refused = ai::launch_sign_in(ai::Provider::Codex);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "could not start Codex");

  EXPECT_TRUE(ai::launch_sign_in(ai::Provider::ClaudeApi).ok());
}

TEST_F(AiSignIn, TerminalChoice) {
  script(dir_ / "bin/gnome-terminal", "exit 0");
  auto gnome = ai::terminal_command({"/t/claude", "/login"});
  ASSERT_TRUE(gnome);
  if (gnome->first == dir_ / "bin/gnome-terminal") {
    EXPECT_EQ(gnome->second, (std::vector<std::string>{"--", "/t/claude", "/login"}));
  }
  script(dir_ / "bin/x-terminal-emulator", "exit 0");
  auto chosen = ai::terminal_command({"/t/claude", "/login"});
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->first, dir_ / "bin/x-terminal-emulator");
  EXPECT_EQ(chosen->second, (std::vector<std::string>{"-e", "/t/claude", "/login"}));
}

}  // namespace
