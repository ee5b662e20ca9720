// The AI providers as the application reaches them: finding the Claude Code and Codex tools,
// reading what their account files (and the API key) tell of each provider, asking one of them
// about a picture, and starting their sign-in. Every call blocks its thread; nothing is shared
// between calls.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "library/ai_provider.h"
#include "library/claude.h"
#include "library/util/error.h"
#include "library/util/process.h"

namespace ai {

namespace fs = std::filesystem;

// What is known of one provider. The empty status stands for one not yet looked at.
struct Status {
  std::optional<std::string> account;  // an e-mail, "ChatGPT account", "OpenAI API key", ...
  std::optional<std::string> plan;     // "Pro", "Max", ... when the account file tells it
  bool installed = false;              // the tool was found; always set for claude-api
  bool signed_in = false;              // an account file (or, for the API, a key) was understood
  bool key_from_environment = false;   // the API's key is ANTHROPIC_API_KEY's, not a stored one

  bool operator==(const Status&) const = default;
};

// An account with its optional plan, as an account file tells it.
struct Account {
  std::string account;
  std::optional<std::string> plan;

  bool operator==(const Account&) const = default;
};

// The status of one provider from the disk (and, for the API, the key store). Never fails.
Status status(Provider provider);

// The program of "claude" or "codex": CLAUDE_CODE_EXECUTABLE or CODEX_EXECUTABLE when it names a
// regular file, else the first regular file of that name on PATH (absolute entries only), else
// in ~/.local/bin, ~/.claude/local, ~/.codex/bin, ~/.npm-global/bin, /opt/homebrew/bin,
// /usr/local/bin.
std::optional<fs::path> find_cli(std::string_view name);

// The account in a parsed ~/.codex/auth.json: from the "id_token" claims, else an OpenAI API key.
std::optional<Account> parse_codex_auth(const nlohmann::json& auth);
// The account in a parsed ~/.claude.json ("oauthAccount").
std::optional<Account> parse_claude_account(const nlohmann::json& config);
// The bytes of base64 in either alphabet ('=' skipped, leftover bits dropped); nothing when a
// character belongs to neither.
std::optional<std::string> decode_base64_lenient(std::string_view text);

// The two prompts the application sends.
inline constexpr std::string_view kDescribePrompt =
    "Describe this saved picture for a visual bookmark library. Reply with JSON only, no code "
    "fence: {\"caption\": \"one sentence, at most 20 words\", \"tags\": [\"3 to 6 short "
    "lower-case tags\"]}";
inline constexpr std::string_view kArtPrompt =
    "Write a prompt an image generator could use to make a new picture in the style of this one. "
    "Describe subject, composition, medium, lighting, colour palette and mood in one paragraph of "
    "at most 80 words. Reply with the prompt only.";

// How long a command-line tool may take to answer before it is killed.
inline constexpr std::chrono::seconds kToolLimit{180};

// What a request needs besides its provider, picture and prompt; tests shorten the limit and
// point the API at a local server.
struct AskSettings {
  std::chrono::milliseconds tool_limit = kToolLimit;
  claude::ApiSettings api;
  // A stop request kills the tool, or ends the API request, at once: the ask fails with
  // `kAskStopped`.
  std::stop_token stop;
};

// The failure of an ask ended by a stop request.
inline constexpr const char* kAskStopped = claude::kRequestStopped;

// Asks the provider about the picture file with the prompt; the answer is trimmed and not empty.
util::Result<std::string> ask(Provider provider, const fs::path& picture, std::string_view prompt,
                              const AskSettings& settings = {});
util::Result<std::string> ask_claude_code(const fs::path& picture, std::string_view prompt,
                                          const AskSettings& settings = {});
util::Result<std::string> ask_codex(const fs::path& picture, std::string_view prompt,
                                    const AskSettings& settings = {});

// Waits for a started tool, draining its output, for at most `limit`; a tool still running then
// is killed with its process group and reaped: "no answer after {} seconds". A stop request
// kills it at once: `kAskStopped`.
util::Result<util::process::Outcome> wait_child(util::process::Child& child,
                                                std::chrono::milliseconds limit,
                                                const std::stop_token& stop = {});
// The text shown for a failed tool: the first non-blank line of its error output, trimmed, at
// most 200 characters; "unknown error" when there is none.
std::string child_error_text(std::string_view err);
// The PATH given to both tools: the user and Homebrew folders, the inherited PATH's absolute
// entries, then the system folders; empty when a folder holds ':'.
std::string child_path();

// The media type of picture bytes for Claude Code: GIF, PNG, JPEG or WebP by their first bytes.
std::optional<std::string_view> picture_media_type(std::string_view bytes);
// Claude Code's stream-JSON input: one compact user message line with its line feed.
std::string claude_code_input(std::string_view media_type, std::string_view picture,
                              std::string_view prompt);
// The line as Claude Code's result object: a JSON object whose "type" is "result".
std::optional<nlohmann::json> parse_result_line(std::string_view line);
// Finds the first result object in output that arrives in pieces; a line longer than the limit
// is skipped. Keeps nothing once the result is found.
class ResultScanner {
 public:
  static constexpr size_t kLineLimit = 8 * 1024 * 1024;
  void feed(std::string_view bytes);
  // The output ended: a last line without a line feed is looked at too.
  void finish();
  const std::optional<nlohmann::json>& result() const { return result_; }

 private:
  void take_line(std::string_view line);
  std::string partial_;
  bool skipping_ = false;
  std::optional<nlohmann::json> result_;
};
// Claude Code's answer from its result object (if any), its exit and its error output.
util::Result<std::string> claude_code_answer(const std::optional<nlohmann::json>& result,
                                             bool exited_zero, std::string_view err);

// Starts the provider's own sign-in without waiting for it: Claude Code's "/login" in a terminal
// window, "codex login" detached; nothing for the API. The started child is reaped when it ends.
util::Status launch_sign_in(Provider provider);
// The terminal emulator and the arguments that run `argv` in it: x-terminal-emulator, else the
// first installed of a short list of common terminals, looked for on PATH.
std::optional<std::pair<fs::path, std::vector<std::string>>> terminal_command(
    const std::vector<std::string>& argv);

}  // namespace ai
