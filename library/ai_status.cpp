// Provider status from what is already on the disk: the tools' programs and account files, and
// the API key. No tool is started to ask it.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "library/ai.h"
#include "library/ai_internal.h"
#include "library/util/folders.h"

namespace ai {

namespace detail {

// Works out a provider's state by looking for its program and reading its account file or key.
// status() picks the file and the parser, and tool_status() joins two independent findings, so a
// tool can be signed in without being installed. The helpers for variables, PATH and JSON files
// treat missing or malformed input as absent, not as an error. find_cli() also locates the
// programs for asking and signing in.
std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::vector<fs::path> path_entries() {
  std::vector<fs::path> out;
  auto path = env("PATH");
  if (!path) return out;
  std::string_view rest = *path;
  // The last entry has no colon after it, so the loop ends only after handling it.
  // "/usr/bin::bin:/bin" gives "/usr/bin" and "/bin".
  while (true) {
    size_t colon = rest.find(':');
    fs::path entry(std::string(rest.substr(0, colon)));
    if (!entry.empty() && entry.is_absolute()) out.push_back(std::move(entry));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return out;
}

std::optional<nlohmann::json> read_json_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  // Parsed without exceptions; broken JSON comes back as a discarded value.
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

}  // namespace detail

namespace {

// What the API's status shows as its account: a stored key, or the environment's.
constexpr const char* kKeyAccountText = "Key in your keyring";
constexpr const char* kEnvironmentKeyAccountText = "Key from ANTHROPIC_API_KEY";

// Follows symbolic links, so a linked program counts. An error such as a denied folder answers
// false instead of throwing.
bool regular_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// The folder of a variable's value, else the home folder's `fallback` (nothing without a home).
std::optional<fs::path> folder_of(const char* variable, const char* fallback) {
  // The variable names the folder itself, so `fallback` is not added to it: CODEX_HOME=/data/cx
  // gives /data/cx, and without it the result is .codex in the home folder.
  if (auto value = detail::env(variable)) return fs::path(*value);
  auto home = util::folders::home();
  if (!home) return std::nullopt;
  // A null `fallback` stands for the home folder itself.
  return fallback ? *home / fallback : *home;
}

Status tool_status(std::string_view tool, const std::optional<fs::path>& account_file,
                   std::optional<Account> (*parse)(const nlohmann::json&)) {
  Status out;
  out.installed = find_cli(tool).has_value();
  // This and the next early return leave the account fields at their defaults, with `installed`
  // already filled in.
  if (!account_file) return out;
  auto parsed = detail::read_json_file(*account_file);
  if (!parsed) return out;
  if (auto account = parse(*parsed)) {
    out.signed_in = true;
    out.account = account->account;
    out.plan = account->plan;
  }
  return out;
}

}  // namespace

std::optional<fs::path> find_cli(std::string_view name) {
  // Any name but "claude" falls to the Codex variable, so a third tool would need a case of its
  // own here.
  const char* variable = name == "claude" ? "CLAUDE_CODE_EXECUTABLE" : "CODEX_EXECUTABLE";
  if (auto override_path = detail::env(variable)) {
    // An override that is not a regular file is passed over, and the usual search follows.
    if (regular_file(*override_path)) return fs::path(*override_path);
  }
  for (const auto& entry : detail::path_entries()) {
    if (regular_file(entry / name)) return entry / name;
  }
  // Tried after PATH, so a program found there wins; these folders help when PATH does not list
  // them.
  std::vector<fs::path> fixed;
  if (auto home = util::folders::home()) {
    for (const char* sub : {".local/bin", ".claude/local", ".codex/bin", ".npm-global/bin"}) {
      fixed.push_back(*home / sub);
    }
  }
  for (const char* folder : {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin"}) {
    fixed.emplace_back(folder);
  }
  for (const auto& folder : fixed) {
    if (regular_file(folder / name)) return folder / name;
  }
  return std::nullopt;
}

Status status(Provider provider) {
  switch (provider) {
    case Provider::ClaudeCode: {
      auto folder = folder_of("CLAUDE_CONFIG_DIR", nullptr);
      return tool_status("claude", folder ? std::optional(*folder / ".claude.json") : std::nullopt,
                         &parse_claude_account);
    }
    case Provider::Codex: {
      auto folder = folder_of("CODEX_HOME", ".codex");
      return tool_status("codex", folder ? std::optional(*folder / "auth.json") : std::nullopt,
                         &parse_codex_auth);
    }
    case Provider::ClaudeApi: {
      Status out;
      // There is no program to look for, so only the key decides whether this provider counts as
      // signed in.
      out.installed = true;
      if (auto found = claude::find_key()) {
        out.signed_in = true;
        out.key_from_environment = found->source == claude::KeySource::Environment;
        out.account = out.key_from_environment ? kEnvironmentKeyAccountText : kKeyAccountText;
      }
      return out;
    }
  }
  return {};
}

}  // namespace ai
