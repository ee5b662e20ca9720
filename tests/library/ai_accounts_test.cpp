#include <gtest/gtest.h>

#include <string>

#include "library/ai.h"
#include "library/util/folders.h"
#include "support/env_guard.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using ai::Account;
using test_support::write_file;

// Makes a token of three parts joined by dots. Only the middle one carries data; the other two are
// plain words.
std::string token_with(const std::string& claims) {
  std::string middle = claude::encode_base64(claims);
  // The token's own alphabet: URL-safe, no fill.
  for (char& c : middle) {
    // These two characters are where the standard and URL-safe alphabets differ.
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!middle.empty() && middle.back() == '=') middle.pop_back();
  return "header." + middle + ".signature";
}

nlohmann::json codex_auth(const std::string& token) {
  return {{"tokens", {{"id_token", token}}}};
}

TEST(AiAccounts, CodexAuth) {
  auto full = ai::parse_codex_auth(codex_auth(token_with(
      R"({"email":"ann@example.com","https://api.openai.com/auth":{"chatgpt_plan_type":"plus"}})")));
  EXPECT_EQ(full, (Account{"ann@example.com", "Plus"}));

  auto no_email = ai::parse_codex_auth(
      codex_auth(token_with(R"({"https://api.openai.com/auth":{"chatgpt_plan_type":"élite"}})")));
  // Without an email a fixed label takes its place. The plan's first letter is two bytes in UTF-8,
  // so capitalising has to work on the whole character.
  EXPECT_EQ(no_email, (Account{"ChatGPT account", "Élite"}));

  // A token string decides alone, even when broken.
  auto broken = codex_auth("no-dots");
  // This key alone would give an account, as a case below shows, so the empty result proves that
  // there is no fallback to it.
  broken["OPENAI_API_KEY"] = "sk-openai";
  EXPECT_EQ(ai::parse_codex_auth(broken), std::nullopt);
  // The asterisk belongs to neither Base64 alphabet. The next case decodes well but does not hold
  // JSON.
  EXPECT_EQ(ai::parse_codex_auth(codex_auth("a.b*d.c")), std::nullopt);
  EXPECT_EQ(ai::parse_codex_auth(codex_auth("a." + claude::encode_base64("not json") + ".c")),
            std::nullopt);

  EXPECT_EQ(ai::parse_codex_auth({{"OPENAI_API_KEY", "sk-openai"}}),
            (Account{"OpenAI API key", std::nullopt}));
  // A key of blanks counts as no key. The two cases after it have the wrong JSON types and must
  // give an empty result rather than throw.
  EXPECT_EQ(ai::parse_codex_auth({{"OPENAI_API_KEY", "  "}}), std::nullopt);
  EXPECT_EQ(ai::parse_codex_auth({{"tokens", {{"id_token", 5}}}}), std::nullopt);
  EXPECT_EQ(ai::parse_codex_auth(nlohmann::json::array()), std::nullopt);
}

TEST(AiAccounts, ClaudeAccount) {
  auto max = nlohmann::json::parse(
      R"({"oauthAccount":{"emailAddress":"bo@example.com","organizationType":"claude_max"}})");
  EXPECT_EQ(ai::parse_claude_account(max), (Account{"bo@example.com", "Max"}));
  // An unlisted organisation type costs only the plan; the email still makes an account.
  auto other = nlohmann::json::parse(
      R"({"oauthAccount":{"emailAddress":"bo@example.com","organizationType":"claude_free"}})");
  EXPECT_EQ(ai::parse_claude_account(other), (Account{"bo@example.com", std::nullopt}));
  EXPECT_EQ(ai::parse_claude_account(nlohmann::json::parse(R"({"oauthAccount":{}})")),
            std::nullopt);
  EXPECT_EQ(ai::parse_claude_account(nlohmann::json::parse(R"({"oauthAccount":"x"})")),
            std::nullopt);
}

TEST(AiAccounts, LenientBase64) {
  EXPECT_EQ(ai::decode_base64_lenient("Zm9v"), "foo");
  // Three characters carry 18 bits: two bytes and two spare bits, so the fill character adds
  // nothing.
  EXPECT_EQ(ai::decode_base64_lenient("Zm8"), "fo");
  EXPECT_EQ(ai::decode_base64_lenient("Zm8="), "fo");
  // The values 62, 63 and 60 give the bits 11111011 11111111 and two spare ones, hence FB FF. The
  // standard alphabet's spelling below must match.
  EXPECT_EQ(ai::decode_base64_lenient("-_8"), "\xFB\xFF");
  EXPECT_EQ(ai::decode_base64_lenient("+/8"), "\xFB\xFF");
  // One foreign character refuses the whole input; the good part before it is not returned.
  EXPECT_EQ(ai::decode_base64_lenient("Zm9v!"), std::nullopt);
}

// Status and discovery over a temporary home and tool folders.
class AiStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    util::folders::set_root_for_testing(dir_ / "home");
    for (const char* name : {"CLAUDE_CODE_EXECUTABLE", "CODEX_EXECUTABLE", "CLAUDE_CONFIG_DIR",
                             "CODEX_HOME", claude::kKeyVariable}) {
      env_.set(name, std::nullopt);
    }
    env_.set("PATH", (dir_ / "path").string());
    claude::set_key_store_for_testing(store_);
  }
  // The root and the key store are process-wide, so they are reset here for the tests that follow.
  void TearDown() override {
    util::folders::clear_root_for_testing();
    claude::set_key_store_for_testing(nullptr);
  }
  // The tests make none of these folders beforehand, so this relies on write_file to create them.
  fs::path tool(const fs::path& folder, const char* name) {
    write_file(folder / name, "#!/bin/sh\n");
    return folder / name;
  }

  // A store that works but holds nothing: load() succeeds with an empty optional, which is
  // different from failing.
  class NoKeys final : public claude::KeyStore {
    util::Result<std::optional<std::string>> load() override {
      return std::optional<std::string>();
    }
    util::Status store(const std::string&) override { return {}; }
    util::Status remove() override { return {}; }
  };
  test_support::TempDir dir_{"vl-ai-status-"};
  test_support::EnvGuard env_;
  std::shared_ptr<NoKeys> store_ = std::make_shared<NoKeys>();
};

TEST_F(AiStatus, FindsToolsInOrder) {
  // The machine may have its own copy in a system folder, so the check asks only that no result
  // lies in the temporary folder.
  EXPECT_EQ(ai::find_cli("claude").value_or("").string().find(dir_.path().string()),
            std::string::npos);  // nothing of ours yet

  fs::path npm = tool(dir_ / "home/.npm-global/bin", "claude");
  EXPECT_EQ(ai::find_cli("claude"), npm);
  // The copy in the npm folder is still there, so this shows that PATH comes before it.
  fs::path on_path = tool(dir_ / "path", "claude");
  EXPECT_EQ(ai::find_cli("claude"), on_path);

  // The override wins when it names a regular file; a folder or a missing file is ignored.
  fs::create_directories(dir_ / "a-folder");
  env_.set("CLAUDE_CODE_EXECUTABLE", (dir_ / "a-folder").string());
  EXPECT_EQ(ai::find_cli("claude"), on_path);
  env_.set("CLAUDE_CODE_EXECUTABLE", (dir_ / "missing").string());
  EXPECT_EQ(ai::find_cli("claude"), on_path);
  // The name differs from the tool's and contains a space: the override is taken as one whole
  // path.
  fs::path chosen = tool(dir_ / "elsewhere", "my claude");
  env_.set("CLAUDE_CODE_EXECUTABLE", chosen.string());
  EXPECT_EQ(ai::find_cli("claude"), chosen);

  // Empty and relative PATH entries are never searched: they mean the current folder.
  fs::path cwd = fs::current_path();
  // The current folder now holds a matching file, which an empty or "." entry would find if it
  // were searched.
  fs::current_path(dir_.path());
  tool(dir_.path(), "codex");
  env_.set("PATH", ":bin:.:" + (dir_ / "nothing").string());
  auto found = ai::find_cli("codex");
  fs::current_path(cwd);
  // A copy installed elsewhere on the machine is acceptable as long as its path is absolute.
  EXPECT_TRUE(!found || found->is_absolute());
  EXPECT_NE(found, dir_ / "codex");
}

TEST_F(AiStatus, ReadsTheAccountFiles) {
  tool(dir_ / "path", "claude");
  auto claude_code = ai::status(ai::Provider::ClaudeCode);
  EXPECT_TRUE(claude_code.installed);
  EXPECT_FALSE(claude_code.signed_in);

  write_file(
      dir_ / "home/.claude.json",
      R"({"oauthAccount":{"emailAddress":"bo@example.com","organizationType":"claude_pro"}})");
  claude_code = ai::status(ai::Provider::ClaudeCode);
  EXPECT_EQ(claude_code, (ai::Status{"bo@example.com", "Pro", true, true}));
  // The signed-in file in the home folder is still there, so this shows that the variable replaces
  // that place rather than adding to it.
  env_.set("CLAUDE_CONFIG_DIR", (dir_ / "config").string());
  EXPECT_FALSE(ai::status(ai::Provider::ClaudeCode).signed_in);

  write_file(dir_ / "home/.codex/auth.json", R"({"OPENAI_API_KEY":"sk"})");
  auto codex = ai::status(ai::Provider::Codex);
  EXPECT_EQ(codex, (ai::Status{"OpenAI API key", std::nullopt, false, true}));
  fs::create_directories(dir_ / "codex-home");
  env_.set("CODEX_HOME", (dir_ / "codex-home").string());
  EXPECT_FALSE(ai::status(ai::Provider::Codex).signed_in);
  // A file that cannot be parsed counts as signed out.
  write_file(dir_ / "codex-home/auth.json", "{not json");
  EXPECT_FALSE(ai::status(ai::Provider::Codex).signed_in);

  // The API needs no tool, so it counts as installed even without a key.
  EXPECT_EQ(ai::status(ai::Provider::ClaudeApi),
            (ai::Status{std::nullopt, std::nullopt, true, false}));
  env_.set(claude::kKeyVariable, "sk-env");
  EXPECT_EQ(ai::status(ai::Provider::ClaudeApi),
            (ai::Status{"Key from ANTHROPIC_API_KEY", std::nullopt, true, true, true}));
}

}  // namespace
