// What the AI providers send back: the messages API's reply body, the describe answer, the
// "retry-after" value and error bodies; Claude Code's output stream (arriving in pieces); and
// the account files of Claude Code and Codex (also a token's claims as any text).
#include <string>

#include <nlohmann/json.hpp>

#include "library/ai.h"
#include "library/claude.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

constexpr long kStatuses[] = {400, 401, 429, 500, 529};

// The scanner's answer must not depend on how the output was cut into pieces.
void scan(std::string_view text, size_t piece) {
  ai::ResultScanner whole;
  whole.feed(text);
  whole.finish();
  ai::ResultScanner pieces;
  for (size_t at = 0; at < text.size(); at += piece) pieces.feed(text.substr(at, piece));
  pieces.finish();
  if (whole.result() != pieces.result()) __builtin_trap();
  (void)ai::claude_code_answer(whole.result(), true, text);
  (void)ai::claude_code_answer(whole.result(), false, text);
}

}  // namespace

VL_FUZZ_TARGET(ai_replies) {
  const std::string_view text = fuzz::text_of(data, size);
  const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_discarded()) {
    (void)claude::text_of(parsed);
    (void)ai::parse_codex_auth(parsed);
    (void)ai::parse_claude_account(parsed);
  }
  if (auto description = claude::parse_description(text); description.ok()) {
    if (description.value().tags.size() > 6) __builtin_trap();
    for (const auto& tag : description.value().tags) {
      if (tag.empty() || tag.size() > 40) __builtin_trap();
    }
  }
  const auto wait = claude::retry_wait(text);
  if (wait.count() < 0 || wait.count() > 20) __builtin_trap();
  (void)claude::status_error(kStatuses[size % std::size(kStatuses)], text);

  scan(text, 1 + (size == 0 ? 0 : data[0] % 64));
  (void)ai::parse_result_line(text);
  (void)ai::child_error_text(text);
  (void)ai::picture_media_type(text);

  // The same text as the claims of a Codex sign-in token.
  (void)ai::decode_base64_lenient(text);
  const std::string token = "header." + claude::encode_base64(text) + ".signature";
  (void)ai::parse_codex_auth(nlohmann::json{{"tokens", {{"id_token", token}}}});
  return 0;
}
