// The tools' account files as the application reads them: pure functions over parsed JSON.
#include <array>

#include "library/ai.h"
#include "library/util/base64.h"
#include "library/util/unicode.h"

namespace ai {

namespace {

// The claim object under which OpenAI's token keeps its authentication details.
constexpr const char* kOpenAiAuthClaim = "https://api.openai.com/auth";

// Gives a pointer into the JSON value, not a copy, so it holds only while that value lives
// unchanged. A non-object, a missing member and a non-string all give null, which lets callers
// pass any value without checking it first.
const std::string* string_member(const nlohmann::json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}


// The text with its first character upper-cased, the rest unchanged.
std::string capitalised(std::string_view text) {
  if (text.empty()) return {};
  size_t pos = 0;
  // Moves pos past one whole character, so a multi-byte first letter is not split: pos is 1 for
  // "pro" and 2 for "élan".
  util::unicode::next_code_point(text, pos);
  return util::unicode::to_upper(text.substr(0, pos)) + std::string(text.substr(pos));
}

}  // namespace

std::optional<std::string> decode_base64_lenient(std::string_view text) {
  return util::base64::decode_lenient(text);
}

std::optional<Account> parse_codex_auth(const nlohmann::json& auth) {
  if (!auth.is_object()) return std::nullopt;
  auto tokens = auth.find("tokens");
  if (tokens != auth.end()) {
    // Once an id_token string is present it decides the result: a malformed one gives nothing,
    // even if an API key is stored beside it.
    if (const std::string* token = string_member(*tokens, "id_token")) {
      size_t first = token->find('.');
      if (first == std::string::npos) return std::nullopt;
      size_t second = token->find('.', first + 1);
      // Takes the part between the first two dots: for "aaa.bbbb.cc" they are at 3 and 8, so 4
      // characters from index 4, "bbbb". Without a second dot the part runs to the end.
      std::string_view middle = std::string_view(*token).substr(
          first + 1, second == std::string::npos ? std::string_view::npos : second - first - 1);
      auto decoded = decode_base64_lenient(middle);
      if (!decoded) return std::nullopt;
      // The false argument makes bad JSON come back as a discarded value instead of an exception.
      auto claims = nlohmann::json::parse(*decoded, nullptr, false);
      if (claims.is_discarded()) return std::nullopt;
      Account out;
      const std::string* email = string_member(claims, "email");
      // Claims without an e-mail still count as signed in, under a general name.
      out.account = email ? *email : "ChatGPT account";
      if (claims.is_object()) {
        auto auth_claim = claims.find(kOpenAiAuthClaim);
        if (auth_claim != claims.end()) {
          if (const std::string* plan = string_member(*auth_claim, "chatgpt_plan_type")) {
            out.plan = capitalised(*plan);
          }
        }
      }
      return out;
    }
  }
  if (const std::string* key = string_member(auth, "OPENAI_API_KEY")) {
    // A key of white space alone counts as no key.
    if (util::unicode::has_non_white_space(*key)) return Account{"OpenAI API key", std::nullopt};
  }
  return std::nullopt;
}

std::optional<Account> parse_claude_account(const nlohmann::json& config) {
  if (!config.is_object()) return std::nullopt;
  auto oauth = config.find("oauthAccount");
  if (oauth == config.end()) return std::nullopt;
  const std::string* email = string_member(*oauth, "emailAddress");
  // Unlike the Codex account, there is no fallback name: without an e-mail there is no account.
  if (!email) return std::nullopt;
  Account out{*email, std::nullopt};
  static constexpr std::array<std::pair<std::string_view, const char*>, 4> kPlans = {{
      {"claude_pro", "Pro"},
      {"claude_max", "Max"},
      {"claude_team", "Team"},
      {"claude_enterprise", "Enterprise"},
  }};
  if (const std::string* type = string_member(*oauth, "organizationType")) {
    for (const auto& [name, plan] : kPlans) {
      // An unlisted type leaves the plan unset, and the account is still returned.
      if (*type == name) out.plan = plan;
    }
  }
  return out;
}

}  // namespace ai
