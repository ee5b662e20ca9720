#include "library/util/process.h"
#include "support/files.h"
#include "support/process_end.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using util::process::Options;
using util::process::run;

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test_support::make_temp_dir("vl-process-"); }
  void TearDown() override { fs::remove_all(dir_); }

  // A shell script with the given body, executable.
  fs::path script(const std::string& name, const std::string& body) {
    fs::path path = dir_ / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  fs::path dir_;
};

TEST_F(ProcessTest, PassesArgumentsWithoutAShellAndSeparatesTheStreams) {
  Options options;
  options.program = script("echo", R"(printf '%s|' "$@"; echo oops >&2; exit 3)");
  options.args = {"two words", "$HOME", "*"};
  auto outcome = run(options, 10s);
  ASSERT_TRUE(outcome.ok()) << outcome.error().full();
  EXPECT_EQ(outcome->out, "two words|$HOME|*|");
  EXPECT_EQ(outcome->err, "oops\n");
  EXPECT_EQ(outcome->exit_code, 3);
  EXPECT_FALSE(outcome->timed_out);
}

TEST_F(ProcessTest, DrainsBothPipesWhileTheChildRuns) {
  // Far more than a pipe holds, on both streams: a child whose output were read only after
  // it ended would block on a full pipe until the deadline.
  Options options;
  options.program = script("talk", "head -c 2097152 /dev/zero >&2; head -c 1048576 /dev/zero");
  auto outcome = run(options, 60s);
  ASSERT_TRUE(outcome.ok()) << outcome.error().full();
  EXPECT_FALSE(outcome->timed_out);
  EXPECT_EQ(outcome->exit_code, 0);
  EXPECT_EQ(outcome->err.size(), 2097152u);
  EXPECT_EQ(outcome->out.size(), 1048576u);
}

TEST_F(ProcessTest, KillsTheChildAndWhatItStartedAtTheDeadline) {
  // The script names the child it starts through a pipe of its own, and the deadline runs only
  // from then: however long the script takes to start, the kill finds both running.
  const fs::path named = dir_ / "named";
  ASSERT_EQ(::mkfifo(named.c_str(), S_IRUSR | S_IWUSR), 0);
  Options options;
  options.program = script("slow", R"(sleep 600 & echo $! > "$1"; wait)");
  options.args = {named.string()};
  auto child = util::process::Child::spawn(options);
  ASSERT_TRUE(child.ok()) << child.error().full();
  int grandchild = 0;
  std::ifstream(named) >> grandchild;
  ASSERT_GT(grandchild, 0);
  const test_support::ProcessEnd grandchild_end(grandchild);
  ASSERT_TRUE(grandchild_end.watching());

  auto outcome = child->wait(300ms);
  ASSERT_TRUE(outcome.ok()) << outcome.error().full();
  EXPECT_TRUE(outcome->timed_out);
  EXPECT_FALSE(outcome->exit_code);
  // The grandchild got the kill too: it ends long before its sleep would.
  EXPECT_TRUE(grandchild_end.ended());
}

TEST_F(ProcessTest, UsesTheGivenEnvironmentAndCapsOutput) {
  Options options;
  ::setenv("VL_PROCESS_PROBE", "inherited", 1);
  options.program =
      script("env", R"(echo "$GREETING:${VL_PROCESS_PROBE-unset}"; head -c 5000 /dev/zero >&2)");
  options.env = std::vector<std::string>{"GREETING=hello"};
  options.output_cap = 1000;
  auto outcome = run(options, 10s);
  ASSERT_TRUE(outcome.ok()) << outcome.error().full();
  EXPECT_EQ(outcome->out, "hello:unset\n");
  EXPECT_EQ(outcome->err.size(), 1000u);
}

TEST_F(ProcessTest, ReportsWhyAProgramCannotStart) {
  Options missing;
  missing.program = dir_ / "missing";
  auto outcome = run(missing, 1s);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().message(), "No such file or directory");

  Options not_executable;
  not_executable.program = script("plain", "true");
  fs::permissions(not_executable.program, fs::perms::owner_read | fs::perms::owner_write);
  outcome = run(not_executable, 1s);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().message(), "Permission denied");
}

TEST_F(ProcessTest, FeedsInputInItsOwnFolderAndStreamsOutput) {
  // More input than a pipe holds, echoed back while it is being written.
  const std::string input(300000, 'i');
  Options options;
  options.program = script("echo-in", "pwd >&2; cat");
  options.cwd = dir_;
  options.input = input;
  std::string streamed;
  options.on_out = [&](std::string_view chunk) { streamed.append(chunk); };
  auto outcome = run(options, 30s);
  ASSERT_TRUE(outcome.ok()) << outcome.error().full();
  EXPECT_EQ(streamed, input);
  EXPECT_TRUE(outcome->out.empty());
  EXPECT_EQ(outcome->err, fs::canonical(dir_).string() + "\n");

  // A child that never reads its input ends the writing quietly.
  Options deaf;
  deaf.program = script("deaf", "exit 4");
  deaf.input = input;
  deaf.discard_out = true;
  outcome = run(deaf, 30s);
  ASSERT_TRUE(outcome.ok()) << outcome.error().full();
  EXPECT_EQ(outcome->exit_code, 4);
}

TEST_F(ProcessTest, ADetachedChildIsReapedWhenItEnds) {
  Options options;
  options.program = script("quick", "exit 0");
  auto pid = util::process::spawn_detached(options);
  ASSERT_TRUE(pid.ok()) << pid.error().full();
  // Gone from the process table (not left a zombie) soon after it ends.
  const fs::path entry = "/proc/" + std::to_string(*pid);
  for (int i = 0; i < 1000 && fs::exists(entry); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(fs::exists(entry));

  Options missing;
  missing.program = dir_ / "missing";
  EXPECT_FALSE(util::process::spawn_detached(missing).ok());
}

}  // namespace
