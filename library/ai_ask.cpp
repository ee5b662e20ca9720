// The one call that asks a provider about a picture.
#include "library/ai.h"
#include "library/ai_internal.h"

namespace ai {

namespace {

// Hands one question about a picture to the chosen provider. The two command-line tools get the
// path as it is, while the API branch first needs a key, then reads the file and passes its bytes
// on as a JPEG.
util::Result<std::string> ask_api(const fs::path& picture, std::string_view prompt,
                                  const AskSettings& settings) {
  auto key = claude::key();
  if (!key) return util::Error("add a Claude API key first");
  auto bytes = detail::read_bytes(picture);
  if (!bytes.ok()) return std::move(bytes).error().context("read " + picture.string());
  std::vector<uint8_t> jpeg(bytes->begin(), bytes->end());
  claude::ApiSettings api = settings.api;
  // The stop token sits in AskSettings, apart from the API settings; without this copy a stop
  // request would not reach the transfer.
  api.stop = settings.stop;
  return claude::ask_about_image(*key, jpeg, prompt, api);
}

}  // namespace

util::Result<std::string> ask(Provider provider, const fs::path& picture, std::string_view prompt,
                              const AskSettings& settings) {
  switch (provider) {
    case Provider::ClaudeCode:
      return ask_claude_code(picture, prompt, settings);
    case Provider::Codex:
      return ask_codex(picture, prompt, settings);
    case Provider::ClaudeApi:
      return ask_api(picture, prompt, settings);
  }
  // Reached only with a value outside the enumerators, as each case returns.
  return util::Error("unknown provider");
}

}  // namespace ai
