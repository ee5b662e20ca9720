// Asking Claude Code: one stream-JSON user message in, the first "result" line of its output out.
#include "library/ai.h"
#include "library/ai_internal.h"
#include "library/util/remove_guard.h"
#include "library/util/unicode.h"

namespace ai {

namespace {

// Asks the tool by writing one JSON line to its input and scanning its output as it arrives.
// ask_claude_code() checks the program and the picture before it spawns anything, then feeds each
// chunk of output to a ResultScanner, which holds the unfinished line and the first result.
// finish() has to run after the wait and before result() is read, because the last line may have
// no newline. claude_code_answer() then turns the result, the exit code and the error output into
// text or an error.
const std::vector<std::string> kClaudeArgs = {"--print",
                                              "--input-format",
                                              "stream-json",
                                              "--output-format",
                                              "stream-json",
                                              "--verbose",
                                              "--tools",
                                              "",
                                              "--strict-mcp-config",
                                              "--mcp-config",
                                              R"({"mcpServers":{}})",
                                              "--setting-sources",
                                              "",
                                              "--no-session-persistence",
                                              "--effort",
                                              "low"};

// A missing value, one that is not a string and a blank one all come out empty, which the caller
// treats as no text.
std::string result_text(const nlohmann::json& result) {
  auto it = result.find("result");
  if (it == result.end() || !it->is_string()) return {};
  return util::unicode::trim(it->get_ref<const std::string&>());
}

}  // namespace

std::string claude_code_input(std::string_view media_type, std::string_view picture,
                              std::string_view prompt) {
  using ordered = nlohmann::ordered_json;
  ordered image = {
      {"type", "image"},
      {"source",
       {{"type", "base64"}, {"media_type", media_type}, {"data", claude::encode_base64(picture)}}}};
  ordered text = {{"type", "text"}, {"text", prompt}};
  ordered line = {{"type", "user"},
                  {"message", {{"role", "user"}, {"content", ordered::array({image, text})}}},
                  {"parent_tool_use_id", nullptr}};
  // dump() escapes newlines inside strings, so the message stays on one line and the added newline
  // ends it. The replace handler substitutes invalid UTF-8 in the prompt, where the default one
  // would throw.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<nlohmann::json> parse_result_line(std::string_view line) {
  // With exceptions off, broken JSON gives a discarded value, which the object check below turns
  // away together with arrays and plain values.
  auto parsed = nlohmann::json::parse(line, nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  auto type = parsed.find("type");
  if (type == parsed.end() || !type->is_string() || *type != "result") return std::nullopt;
  return parsed;
}

// Chunks may end anywhere in a line. Given "ab" and then "c\nd", the first call keeps "ab", the
// second takes the line "abc" and keeps "d". Once a result is found, later bytes are ignored.
void ResultScanner::feed(std::string_view bytes) {
  while (!result_ && !bytes.empty()) {
    size_t end = bytes.find('\n');
    std::string_view piece = bytes.substr(0, end);
    if (!skipping_) {
      // A line over the limit is dropped whole: skipping_ stays set, across chunks if need be,
      // until its newline, and scanning resumes with the next line.
      if (partial_.size() + piece.size() > kLineLimit) {
        skipping_ = true;
        partial_.clear();
      } else {
        partial_.append(piece);
      }
    }
    if (end == std::string_view::npos) return;
    if (!skipping_) take_line(partial_);
    partial_.clear();
    skipping_ = false;
    bytes.remove_prefix(end + 1);
  }
  if (result_) partial_ = std::string();
}

void ResultScanner::finish() {
  // The tail of a skipped line is not taken, as its beginning is gone.
  if (!result_ && !skipping_ && !partial_.empty()) take_line(partial_);
  partial_ = std::string();
}

void ResultScanner::take_line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (auto result = parse_result_line(line)) result_ = std::move(result);
}

util::Result<std::string> claude_code_answer(const std::optional<nlohmann::json>& result,
                                             bool exited_zero, std::string_view err) {
  // The exit code and the error output matter only without a result line; when there is one, it
  // decides alone.
  if (!result) {
    if (!exited_zero) return util::Error("Claude Code stopped: " + child_error_text(err));
    return util::Error("Claude Code sent back no answer");
  }
  auto is_error = result->find("is_error");
  auto subtype = result->find("subtype");
  // Only the JSON value true counts as a failure here, so a missing field passes. The subtype is
  // stricter: it must be there and say "success".
  const bool failed = is_error != result->end() && *is_error == true;
  const bool success = subtype != result->end() && subtype->is_string() && *subtype == "success";
  std::string text = result_text(*result);
  if (!failed && success) {
    if (text.empty()) return util::Error("Claude Code sent back no text");
    return text;
  }
  return util::Error("Claude Code: " + (text.empty() ? std::string("the request failed") : text));
}

util::Result<std::string> ask_claude_code(const fs::path& picture, std::string_view prompt,
                                          const AskSettings& settings) {
  auto tool = find_cli("claude");
  if (!tool) return util::Error("Claude Code is not installed");
  auto bytes = detail::read_bytes(picture);
  if (!bytes.ok()) return std::move(bytes).error().context("reading " + picture.string());
  auto media_type = picture_media_type(*bytes);
  if (!media_type) return util::Error("the picture is not a PNG, JPEG, GIF or WebP");
  std::string input = claude_code_input(*media_type, *bytes, prompt);
  // The input now holds the picture in encoded form. media_type stays valid, because it views a
  // literal and not these bytes.
  bytes = std::string();

  // Declared before the child, so that the child is killed and reaped before its folder goes.
  VL_ASSIGN_OR_RETURN(auto folder, util::TempDir::create("velloran-ask-"));
  // Declared before the child, because on_out keeps a reference to it while the tool runs.
  ResultScanner scanner;

  util::process::Options options;
  options.program = *tool;
  options.args = kClaudeArgs;
  options.env = detail::child_environment();
  options.cwd = folder.path();
  options.input = std::move(input);
  options.output_cap = detail::kErrorOutputCap;
  options.on_out = [&scanner](std::string_view chunk) { scanner.feed(chunk); };
  auto child = util::process::Child::spawn(options);
  if (!child.ok()) return std::move(child).error().context("could not start Claude Code");

  VL_ASSIGN_OR_RETURN(auto outcome, wait_child(*child, settings.tool_limit, settings.stop));
  scanner.finish();
  return claude_code_answer(scanner.result(), outcome.exit_code == 0,
                            detail::error_output(outcome));
}

}  // namespace ai
