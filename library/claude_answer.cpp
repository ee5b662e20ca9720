// The messages API's bytes: the request body, the reading of responses and describe answers.
// Pure functions over bytes and parsed JSON.
#include <openssl/evp.h>

#include <algorithm>
#include <charconv>

#include "library/claude.h"
#include "library/util/unicode.h"

namespace claude {

namespace {

// Builds the request for the messages API and makes sense of what comes back, with no network work
// of its own. A picture goes through encode_base64() into request_body(); the response goes to
// text_of(), or to status_error() when the status is a failure, and retry_wait() gives the pause
// before another attempt. parse_description() is a further step for answers that should hold a
// caption and tags as JSON. Fields of the server's JSON are checked for presence and type before
// they are read.
constexpr size_t kMaxTags = 6;
// Counted in UTF-8 bytes, not characters; a longer tag is dropped, not cut.
constexpr size_t kMaxTagBytes = 40;
constexpr std::chrono::seconds kDefaultWait{2};
constexpr std::chrono::seconds kLongestWait{20};

}  // namespace

std::string encode_base64(const uint8_t* data, size_t size) {
  // Every started group of 3 bytes takes 4 characters: 3 bytes give 4, and 4 bytes give 8.
  // EVP_EncodeBlock also writes a closing zero, which falls on the string's own terminator.
  std::string out(4 * ((size + 2) / 3), '\0');
  if (size == 0) return out;
  int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
  out.resize(static_cast<size_t>(std::max(written, 0)));
  return out;
}

std::string request_body(std::string_view jpeg_base64, std::string_view prompt) {
  using ordered = nlohmann::ordered_json;
  ordered image = {
      {"type", "image"},
      {"source", {{"type", "base64"}, {"media_type", "image/jpeg"}, {"data", jpeg_base64}}}};
  ordered text = {{"type", "text"}, {"text", prompt}};
  ordered message = {{"role", "user"}, {"content", ordered::array({image, text})}};
  ordered body = {{"model", kModel},
                  {"max_tokens", 16000},
                  {"output_config", {{"effort", "low"}}},
                  {"fallbacks", "default"},
                  {"messages", ordered::array({message})}};
  // Invalid UTF-8 in the prompt is replaced, where the default handler would throw.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Reads only the form in seconds; a date gives the default. Nothing, "soon" and "-5" give 2
// seconds, "+7" gives 7, "0" gives 0 and "90" is held to 20.
std::chrono::seconds retry_wait(std::optional<std::string_view> retry_after) {
  if (!retry_after) return kDefaultWait;
  std::string_view text = *retry_after;
  // from_chars does not accept a plus sign, so one is removed first; a second sign is refused
  // below.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '-' || text.front() == '+') return kDefaultWait;
  uint64_t seconds = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // A number too large for 64 bits is still a number if its digits run to the end, so it gets the
  // longest wait and not the default.
  if (ec == std::errc::result_out_of_range && end == text.data() + text.size()) {
    return kLongestWait;
  }
  if (ec != std::errc() || end != text.data() + text.size()) return kDefaultWait;
  // The smaller value is taken while still unsigned, so a huge number cannot overflow the signed
  // seconds.
  return std::chrono::seconds(
      std::min<uint64_t>(seconds, static_cast<uint64_t>(kLongestWait.count())));
}

util::Error status_error(long status, std::string_view body) {
  // Stays empty when the body is not JSON of the expected shape; the status alone then tells what
  // happened.
  std::string message;
  auto parsed = nlohmann::json::parse(body, nullptr, false);
  if (parsed.is_object()) {
    auto error = parsed.find("error");
    if (error != parsed.end() && error->is_object()) {
      auto text = error->find("message");
      if (text != error->end() && text->is_string()) message = text->get<std::string>();
    }
  }
  switch (status) {
    case 401:
      return util::Error("Claude did not accept the API key");
    case 403:
      return util::Error("this API key cannot use " + std::string(kModel) + ": " + message);
    case 429:
      return util::Error("Claude is rate limiting this key, try again shortly");
    default:
      return util::Error("Claude answered " + std::to_string(status) + ": " + message);
  }
}

util::Result<std::string> text_of(const nlohmann::json& response) {
  if (!response.is_object()) return util::Error("Claude sent back no text");
  // Looked at before the content, so that a partial answer is not returned as a whole one. Other
  // reasons go on to the text.
  auto stop = response.find("stop_reason");
  if (stop != response.end() && stop->is_string()) {
    const auto& reason = stop->get_ref<const std::string&>();
    if (reason == "max_tokens") return util::Error("Claude's answer was cut short");
    if (reason == "refusal") return util::Error("Claude declined to describe this picture");
  }
  std::string joined;
  auto content = response.find("content");
  if (content != response.end() && content->is_array()) {
    for (const auto& block : *content) {
      if (!block.is_object()) continue;
      auto type = block.find("type");
      auto text = block.find("text");
      // Blocks of other types are passed over, and the text blocks are joined with nothing between
      // them.
      if (type == block.end() || !type->is_string() || *type != "text") continue;
      if (text == block.end() || !text->is_string()) continue;
      joined += text->get_ref<const std::string&>();
    }
  }
  std::string answer = util::unicode::trim(joined);
  if (answer.empty()) return util::Error("Claude sent back no text");
  return answer;
}

util::Result<Description> parse_description(std::string_view answer) {
  // Taking the first "{" to the last "}" drops any words or code fence around the object: from
  // "Sure: {"tags":["cat"]} Done" only the object is left.
  size_t open = answer.find('{');
  size_t close = answer.rfind('}');
  if (open == std::string_view::npos || close == std::string_view::npos) {
    return util::Error("no JSON in the answer");
  }
  // With the braces the wrong way round, as in "} {", the empty text makes the parser throw, so it
  // ends in the same error as broken JSON.
  std::string_view candidate =
      close < open ? std::string_view() : answer.substr(open, close - open + 1);
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(candidate);
  } catch (const nlohmann::json::exception& e) {
    return util::Error(e.what()).context("the answer is not JSON");
  }

  Description out;
  if (parsed.is_object()) {
    auto caption = parsed.find("caption");
    if (caption != parsed.end() && caption->is_string()) {
      out.caption = util::unicode::trim(caption->get_ref<const std::string&>());
    }
    auto tags = parsed.find("tags");
    if (tags != parsed.end() && tags->is_array()) {
      for (const auto& tag : *tags) {
        // Counts the tags kept so far, so skipped ones do not use up a place.
        if (out.tags.size() >= kMaxTags) break;
        if (!tag.is_string()) continue;
        std::string name =
            util::unicode::to_lower(util::unicode::trim(tag.get_ref<const std::string&>()));
        if (name.empty() || name.size() > kMaxTagBytes) continue;
        out.tags.push_back(std::move(name));
      }
    }
  }
  // Either one is enough; only an answer with neither is an error.
  if (out.caption.empty() && out.tags.empty()) {
    return util::Error("the answer had no caption or tags");
  }
  return out;
}

}  // namespace claude
