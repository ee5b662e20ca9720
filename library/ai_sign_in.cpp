// Starting a provider's own sign-in: Claude Code's "/login" in a terminal window, "codex login"
// on its own. Both are started with an argument list (no shell) and reaped when they end.
#include <array>

#include "library/ai.h"
#include "library/ai_internal.h"

namespace ai {

namespace {

// Starts a provider's own sign-in. A good status means that the program was started, not that
// anyone is signed in yet. Claude Code runs inside the first terminal of a fixed list that
// terminal_command() finds on this machine, while Codex is started directly. The API provider has
// no program to start and succeeds at once.
struct Terminal {
  const char* name;
  std::vector<std::string> run_flag;  // what comes before the command's own arguments
};

// The desktop's chosen terminal first (Debian's alternatives link), then common ones.
const std::array<Terminal, 8>& terminals() {
  // Order is preference. Each run_flag is what that terminal expects before a command given as
  // separate arguments; kitty takes the command with no flag at all.
  static const std::array<Terminal, 8> list = {{
      {"x-terminal-emulator", {"-e"}},
      {"gnome-terminal", {"--"}},
      {"konsole", {"-e"}},
      {"xfce4-terminal", {"-x"}},
      {"mate-terminal", {"-x"}},
      {"kitty", {}},
      {"alacritty", {"-e"}},
      {"xterm", {"-e"}},
  }};
  return list;
}

std::optional<fs::path> find_program(const char* name) {
  std::vector<fs::path> folders = detail::path_entries();
  // Added behind PATH, so they count only when PATH lacks the program or is not set, in which case
  // path_entries() is empty.
  folders.emplace_back("/usr/local/bin");
  folders.emplace_back("/usr/bin");
  for (const auto& folder : folders) {
    // With an error code, a folder that is missing or cannot be read counts as not having the
    // program, and the search goes on instead of throwing.
    std::error_code ec;
    if (fs::is_regular_file(folder / name, ec)) return folder / name;
  }
  return std::nullopt;
}

util::Status start_detached(const fs::path& program, std::vector<std::string> args) {
  util::process::Options options;
  options.program = program;
  options.args = std::move(args);
  auto started = util::process::spawn_detached(options);
  if (!started.ok()) return std::move(started).error();
  return {};
}

}  // namespace

// With konsole as the first terminal found, {"/usr/bin/claude", "/login"} becomes konsole's path
// with the arguments {"-e", "/usr/bin/claude", "/login"}.
std::optional<std::pair<fs::path, std::vector<std::string>>> terminal_command(
    const std::vector<std::string>& argv) {
  for (const auto& terminal : terminals()) {
    auto program = find_program(terminal.name);
    if (!program) continue;
    std::vector<std::string> args = terminal.run_flag;
    args.insert(args.end(), argv.begin(), argv.end());
    return std::pair{*program, std::move(args)};
  }
  return std::nullopt;
}

util::Status launch_sign_in(Provider provider) {
  switch (provider) {
    case Provider::ClaudeCode: {
      auto tool = find_cli("claude");
      if (!tool) return util::Error("Claude Code is not installed");
      auto terminal = terminal_command({tool->string(), "/login"});
      if (!terminal) {
        return util::Error("no terminal emulator was found").context("could not open a terminal");
      }
      auto started = start_detached(terminal->first, std::move(terminal->second));
      if (!started.ok()) return std::move(started).error().context("could not open a terminal");
      return {};
    }
    case Provider::Codex: {
      auto tool = find_cli("codex");
      if (!tool) return util::Error("Codex is not installed");
      auto started = start_detached(*tool, {"login"});
      if (!started.ok()) return std::move(started).error().context("could not start Codex");
      return {};
    }
    case Provider::ClaudeApi:
      return {};
  }
  return {};
}

}  // namespace ai
