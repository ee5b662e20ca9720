/*
 * Runs ai::ask against shell scripts that stand in for the Claude Code and Codex tools, and checks
 * what they are given and how their output, failure or silence turns into an answer or an error. A
 * script saves what it received in the folder named by VL_RECORD, and the test reads it back once
 * ask() has returned. Further tests cover the time limit, the stop request and the missing API
 * key. The AiChild tests call the helpers directly: error text, media types, the tools' PATH and
 * the scanner for result lines.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "library/ai.h"
#include "library/util/folders.h"
#include "support/env_guard.h"
#include "support/files.h"
#include "support/process_end.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_view_literals;
using test_support::read_file;
using test_support::write_file;

// A three-byte JPEG is enough for the tools' stand-ins.
constexpr std::string_view kJpeg = "\xFF\xD8\xFF";

class AiAsk : public ::testing::Test {
 protected:
  // Clears the variables that could lead to real tools or accounts, then gives every test a
  // picture and an empty record folder.
  void SetUp() override {
    util::folders::set_root_for_testing(dir_ / "home");
    for (const char* name : {"CLAUDE_CODE_EXECUTABLE", "CODEX_EXECUTABLE", "CLAUDE_CONFIG_DIR",
                             "CODEX_HOME", claude::kKeyVariable}) {
      env_.set(name, std::nullopt);
    }
    // The system folders stay on PATH because the scripts call cat, head, tr and sleep.
    env_.set("PATH", (dir_ / "empty").string() + ":/usr/bin:/bin");
    env_.set("VL_RECORD", (dir_ / "record").string());
    fs::create_directories(dir_ / "record");
    write_file(picture(), kJpeg);
  }
  void TearDown() override { util::folders::clear_root_for_testing(); }

  fs::path picture() const { return dir_ / "picture.jpg"; }
  // A stand-in tool: a shell script, named by the override variable.
  void stand_in(const char* variable, const std::string& body) {
    fs::path path = dir_ / "tools" / variable;
    write_file(path, "#!/bin/sh\n" + body + "\n");
    // The tool is started as a program of its own, so the script needs the execute permission.
    fs::permissions(path, fs::perms::owner_all);
    env_.set(variable, path.string());
  }
  std::string recorded(const char* name) { return read_file(dir_ / "record" / name); }

  test_support::TempDir dir_{"vl-ai-ask-"};
  test_support::EnvGuard env_;
  // Each test gets a new fixture, so a shortened limit or a stop token does not reach the next
  // test.
  ai::AskSettings settings_;
};

TEST_F(AiAsk, ClaudeCodeReadsTheResultLineAmongNoise) {
  // The result comes after plain text, JSON of another type and a broken line, all of which must
  // be skipped. The first result wins over the second, and its text is trimmed.
  stand_in("CLAUDE_CODE_EXECUTABLE", R"(
printf '%s\n' "$@" > "$VL_RECORD/args"
pwd > "$VL_RECORD/cwd"
printf '%s' "$PATH" > "$VL_RECORD/path"
cat > "$VL_RECORD/stdin"
echo 'starting up'
echo '{"type":"system","subtype":"init"}'
echo '[1,2'
printf '%s\n' '{"type":"result","subtype":"success","is_error":false,"result":"\n  A cat on a mat.  \n"}'
printf '%s\n' '{"type":"result","subtype":"success","result":"second"}'
)");
  auto answer = ai::ask(ai::Provider::ClaudeCode, picture(), "Describe", settings_);
  ASSERT_TRUE(answer.ok()) << answer.error().full();
  EXPECT_EQ(*answer, "A cat on a mat.");

  // The script prints one argument per line, so the blank lines after --tools and
  // --setting-sources are empty arguments. The prompt is not among them; it goes through standard
  // input.
  EXPECT_EQ(recorded("args"),
            "--print\n--input-format\nstream-json\n--output-format\nstream-json\n--verbose\n"
            "--tools\n\n--strict-mcp-config\n--mcp-config\n{\"mcpServers\":{}}\n"
            "--setting-sources\n\n--no-session-persistence\n--effort\nlow\n");
  // The three picture bytes FF D8 FF split into the values 63, 61, 35 and 63, which Base64 writes
  // as "/9j/".
  EXPECT_EQ(recorded("stdin"),
            R"({"type":"user","message":{"role":"user","content":[{"type":"image","source":)"
            R"({"type":"base64","media_type":"image/jpeg","data":"/9j/"}},{"type":"text",)"
            R"("text":"Describe"}]},"parent_tool_use_id":null})"
            "\n");
  // A private folder of its own, gone afterwards.
  std::string cwd = recorded("cwd");
  while (!cwd.empty() && cwd.back() == '\n') cwd.pop_back();
  EXPECT_NE(cwd, fs::current_path().string());
  EXPECT_FALSE(fs::exists(cwd));
  // The tool sees the PATH that child_path() builds, not the one set for this process.
  EXPECT_EQ(recorded("path"), ai::child_path());
}

TEST_F(AiAsk, ClaudeCodeFailures) {
  struct Case {
    std::string script;
    std::string error;
  };
  // In order: a reported error with its text trimmed, an error known only by its subtype, a blank
  // answer, a failed exit explained by the first line with text on standard error, a silent failed
  // exit, and a normal exit without a result line.
  for (const Case& c : std::vector<Case>{
           {R"(echo '{"type":"result","is_error":true,"result":" over quota "}')",
            "Claude Code: over quota"},
           {R"(echo '{"type":"result","is_error":false,"subtype":"error_max_turns"}')",
            "Claude Code: the request failed"},
           {R"(echo '{"type":"result","subtype":"success","result":"  "}')",
            "Claude Code sent back no text"},
           {"printf '\\n  \\nnot logged in\\nmore\\n' >&2; exit 2",
            "Claude Code stopped: not logged in"},
           {"exit 3", "Claude Code stopped: unknown error"},
           {"echo hello", "Claude Code sent back no answer"},
       }) {
    // Reads all the input first, so that the script does not exit while the request is still being
    // written to it.
    stand_in("CLAUDE_CODE_EXECUTABLE", "cat > /dev/null\n" + c.script);
    auto answer = ai::ask(ai::Provider::ClaudeCode, picture(), "Describe", settings_);
    ASSERT_FALSE(answer.ok()) << c.script;
    EXPECT_EQ(answer.error().full(), c.error) << c.script;
  }

  write_file(picture(), "RIFF");
  auto refused = ai::ask(ai::Provider::ClaudeCode, picture(), "Describe", settings_);
  EXPECT_EQ(refused.error().full(), "the picture is not a PNG, JPEG, GIF or WebP");
  auto missing = ai::ask(ai::Provider::ClaudeCode, dir_ / "missing.jpg", "Describe", settings_);
  EXPECT_EQ(missing.error().message(), "reading " + (dir_ / "missing.jpg").string());

  env_.set("CLAUDE_CODE_EXECUTABLE", std::nullopt);
  util::folders::set_root_for_testing(dir_ / "no-home");
  env_.set("PATH", (dir_ / "empty").string());
  // A real copy in a system folder could still be found, and asking would then run it, so the
  // check applies only where there is none.
  if (!ai::find_cli("claude")) {
    EXPECT_EQ(ai::ask(ai::Provider::ClaudeCode, picture(), "x", settings_).error().full(),
              "Claude Code is not installed");
  }
}

TEST_F(AiAsk, CodexAnswerFileAndNoisyFailure) {
  // Codex hands over its answer in a file. The script walks through its arguments, keeps the one
  // after --output-last-message and writes there. It records the arguments first because shift
  // uses them up.
  stand_in("CODEX_EXECUTABLE", R"(
printf '%s\n' "$@" > "$VL_RECORD/args"
out=""
while [ $# -gt 0 ]; do
  if [ "$1" = "--output-last-message" ]; then out="$2"; fi
  shift
done
printf '  The answer.\n' > "$out"
)");
  auto answer = ai::ask(ai::Provider::Codex, picture(), "-- tricky prompt", settings_);
  ASSERT_TRUE(answer.ok()) << answer.error().full();
  EXPECT_EQ(*answer, "The answer.");
  std::string args = recorded("args");
  // The answer file's folder is not known in advance, so only the start and the end of the
  // arguments are compared.
  EXPECT_TRUE(
      args.starts_with("exec\n--skip-git-repo-check\n--ephemeral\n--sandbox\nread-only\n"
                       "--color\nnever\n--image\n" +
                       picture().string() + "\n--output-last-message\n"))
      << args;
  // The "--" ends the options, so a prompt that starts with dashes is still taken as text.
  EXPECT_TRUE(args.ends_with("/answer.txt\n--\n-- tricky prompt\n")) << args;

  // Far more error output than a pipe holds: drained while it runs, the first line shown.
  stand_in("CODEX_EXECUTABLE",
           "echo 'error: not signed in' >&2; head -c 204800 /dev/zero | tr '\\0' x >&2; exit 1");
  // If the output were read only after the exit, the script would block on a full pipe and the
  // call would end at the time limit instead.
  auto noisy = ai::ask(ai::Provider::Codex, picture(), "x", settings_);
  EXPECT_EQ(noisy.error().full(), "Codex stopped: error: not signed in");

  // A successful exit without an answer file is still an error.
  stand_in("CODEX_EXECUTABLE", "exit 0");
  EXPECT_EQ(ai::ask(ai::Provider::Codex, picture(), "x", settings_).error().full(),
            "Codex sent back no answer");
}

TEST_F(AiAsk, ASilentToolIsKilledAtTheLimit) {
  // exec replaces the shell but keeps its process id, so the recorded id is that of the sleep
  // itself.
  stand_in("CODEX_EXECUTABLE", "echo $$ > \"$VL_RECORD/pid\"; exec sleep 600");
  settings_.tool_limit = 1s;
  auto answer = ai::ask(ai::Provider::Codex, picture(), "x", settings_);
  EXPECT_EQ(answer.error().full(), "no answer after 1 seconds");
  pid_t pid = static_cast<pid_t>(std::stol(recorded("pid")));
  // Signal 0 sends nothing and only tests whether the process exists. It would still succeed for a
  // killed process that nobody had waited for.
  EXPECT_NE(::kill(pid, 0), 0);  // killed and reaped

  // The result arrives at once, but the tool does not end. The limit covers the whole run, so the
  // early answer is not returned.
  stand_in("CLAUDE_CODE_EXECUTABLE",
           "echo '{\"type\":\"result\",\"subtype\":\"success\",\"result\":\"early\"}'; "
           "exec sleep 600");
  auto late = ai::ask(ai::Provider::ClaudeCode, picture(), "x", settings_);
  EXPECT_EQ(late.error().full(), "no answer after 1 seconds");
}

// A stop request (the asking entity's end) kills a tool that has not answered yet at once, with
// its process group, rather than at the limit.
TEST_F(AiAsk, AStopKillsTheToolAtOnce) {
  for (const auto& [provider, variable] :
       {std::pair{ai::Provider::Codex, "CODEX_EXECUTABLE"},
        std::pair{ai::Provider::ClaudeCode, "CLAUDE_CODE_EXECUTABLE"}}) {
    SCOPED_TRACE(variable);
    // Without this the second round would read the first round's process id and stop before its
    // own tool had started.
    fs::remove(dir_ / "record" / "pid");
    // The sleep is a child of the shell, and wait keeps the shell alive. Killing the shell alone
    // would leave the sleep running.
    stand_in(variable, "sleep 600 & echo $! > \"$VL_RECORD/pid\"; wait");
    std::stop_source stop;
    settings_.stop = stop.get_token();
    std::chrono::steady_clock::time_point stopped_at;
    std::optional<test_support::ProcessEnd> sleeper;
    std::thread stopper([&] {
      // The shell creates the file before echo fills it, so the loop also waits for content.
      while (!fs::exists(dir_ / "record" / "pid") || read_file(dir_ / "record" / "pid").empty())
        std::this_thread::sleep_for(10ms);
      // Watching has to start before the stop request, while the process is sure to exist.
      sleeper.emplace(std::stoi(recorded("pid")));
      stopped_at = std::chrono::steady_clock::now();
      stop.request_stop();
    });
    auto answer = ai::ask(provider, picture(), "x", settings_);
    // Both stopped_at and sleeper are written by the other thread and may be read only after this.
    // It also has to come before any ASSERT, since leaving the scope with a running thread would
    // end the program.
    stopper.join();
    // Long before the limit would have ended the tool.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, settings_.tool_limit);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().full(), ai::kAskStopped);
    // The tool's own child went with it (left for its new parent to reap, maybe never here).
    ASSERT_TRUE(sleeper->watching());
    EXPECT_TRUE(sleeper->ended());
  }
}

TEST_F(AiAsk, TheApiNeedsAKeyBeforeThePicture) {
  class NoKeys final : public claude::KeyStore {
    util::Result<std::optional<std::string>> load() override {
      return std::optional<std::string>();
    }
    util::Status store(const std::string&) override { return {}; }
    util::Status remove() override { return {}; }
  };
  claude::set_key_store_for_testing(std::make_shared<NoKeys>());
  // The picture is missing too, so the message shows which of the two is checked first.
  EXPECT_EQ(ai::ask(ai::Provider::ClaudeApi, dir_ / "missing.jpg", "x", settings_).error().full(),
            "add a Claude API key first");
  // This fixture's TearDown does not reset the key store, so the test does it here.
  claude::set_key_store_for_testing(nullptr);
}

TEST(AiChild, ErrorTextPathAndMediaTypes) {
  EXPECT_EQ(ai::child_error_text(""), "unknown error");
  // Lines with only blanks or a carriage return are skipped, and the first one with text is
  // trimmed.
  EXPECT_EQ(ai::child_error_text("\n \r\n  boom \r\nnext"), "boom");
  std::string long_line(250, 'x');
  EXPECT_EQ(ai::child_error_text(long_line), std::string(200, 'x'));
  std::string accents;
  // Each of these letters is two bytes, so the limit of 200 has to count characters: a cut at 200
  // bytes would leave only 100 of them.
  for (int i = 0; i < 210; ++i) accents += "é";
  std::string cut;
  for (int i = 0; i < 200; ++i) cut += "é";
  EXPECT_EQ(ai::child_error_text(accents), cut);

  EXPECT_EQ(ai::picture_media_type("\xFF\xD8\xFF"), "image/jpeg");
  EXPECT_EQ(ai::picture_media_type("GIF89a"), "image/gif");
  EXPECT_EQ(ai::picture_media_type("\x89PNG"), "image/png");
  EXPECT_EQ(ai::picture_media_type("RIFF"), std::nullopt);
  // The sv suffix keeps the zero bytes; a plain literal would end at the first one and read as
  // "RIFF". The next case has the same container with other content and is refused.
  EXPECT_EQ(ai::picture_media_type("RIFF\0\0\0\0WEBP"sv), "image/webp");
  EXPECT_EQ(ai::picture_media_type("RIFF\0\0\0\0AVI "sv), std::nullopt);
  EXPECT_EQ(ai::picture_media_type("\xFF\xD8"), std::nullopt);
}

TEST(AiChild, ToolPathWithoutHomeOrWithRelativeEntries) {
  test_support::TempDir dir("vl-ai-path-");
  test_support::EnvGuard env;
  util::folders::set_root_for_testing(dir / "home");
  // Without PATH the result is the fixed folders followed by the system ones.
  env.set("PATH", std::nullopt);
  const std::string home = (dir / "home").string();
  EXPECT_EQ(ai::child_path(), home + "/.local/bin:" + home + "/.claude/local:" + home +
                                  "/.codex/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:"
                                  "/usr/sbin:/sbin");
  // The empty entry, "rel/bin" and "." are dropped. The two absolute folders keep their order and
  // go between the fixed folders and the system ones.
  env.set("PATH", "/opt/x::rel/bin:.:/opt/y");
  EXPECT_EQ(ai::child_path(), home + "/.local/bin:" + home + "/.claude/local:" + home +
                                  "/.codex/bin:/opt/homebrew/bin:/usr/local/bin:/opt/x:/opt/y:"
                                  "/usr/bin:/bin:/usr/sbin:/sbin");
  util::folders::clear_root_for_testing();
}

TEST(AiChild, ResultScannerAcrossPieces) {
  const std::string output =
      "noise\n{\"type\":\"system\"}\n{\"type\":\"result\",\"result\":\"ok\"}\r\n{\"type\":"
      "\"result\",\"result\":\"later\"}\n";
  // A piece size of 1 splits the text at every byte, 3 and 7 cut across lines and names, and 1000
  // passes everything in one call. The result must not depend on the cuts.
  for (size_t piece : {1u, 3u, 7u, 1000u}) {
    ai::ResultScanner scanner;
    for (size_t i = 0; i < output.size(); i += piece) scanner.feed(output.substr(i, piece));
    scanner.finish();
    ASSERT_TRUE(scanner.result()) << piece;
    EXPECT_EQ((*scanner.result())["result"], "ok");
  }
  ai::ResultScanner last_line;
  last_line.feed("{\"type\":\"result\",\"result\":\"no newline\"}");
  // A line without its newline may still grow, so the scanner holds it back until finish() says
  // that no more will come.
  EXPECT_FALSE(last_line.result());
  last_line.finish();
  EXPECT_TRUE(last_line.result());
}

}  // namespace
