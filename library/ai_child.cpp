// Running the command-line tools: their PATH, the wait with its limit, the text of a failure and
// the picture types Claude Code takes.
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "library/ai.h"
#include "library/ai_internal.h"
#include "library/util/folders.h"
#include "library/util/unicode.h"

// Supports running the command-line tools: it builds the environment they start with, waits for
// them under a time limit and a stop token, and turns their error output into one short line.
// child_environment() takes its PATH from child_path(), and error_output() prepares the text that
// child_error_text() shortens. The remaining helpers read a picture whole and tell its type from
// its first bytes.
extern char** environ;

namespace ai {

namespace {

constexpr size_t kErrorTextLength = 200;

}  // namespace

util::Result<util::process::Outcome> wait_child(util::process::Child& child,
                                                std::chrono::milliseconds limit,
                                                const std::stop_token& stop) {
  // The callback lives only in the block below. Its destructor waits for a kill already running on
  // another thread, so none is sent once the block is left.
  util::Result<util::process::Outcome> waited = util::Error(kAskStopped);
  {
    // The kill closes the tool's pipes, which ends the wait; the child is still to be reaped
    // by it, so its process group is there to be killed.
    std::stop_callback kill_on_stop(stop, [pid = child.pid()] { ::kill(-pid, SIGKILL); });
    waited = child.wait(limit);
  }
  // Checked before the outcome, so that a tool killed by the stop is reported as stopped and not
  // as failed.
  if (stop.stop_requested()) return util::Error(kAskStopped);
  VL_ASSIGN_OR_RETURN(auto outcome, std::move(waited));
  if (outcome.timed_out) {
    // Rounded up: a limit of 1500 ms reads as 2 seconds, and 200 ms as 1 instead of 0.
    auto seconds = std::chrono::ceil<std::chrono::seconds>(limit).count();
    return util::Error("no answer after " + std::to_string(seconds) + " seconds");
  }
  return outcome;
}

std::string child_error_text(std::string_view err) {
  while (!err.empty()) {
    size_t end = err.find('\n');
    std::string_view line = err.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string trimmed = util::unicode::trim(line);
    if (!trimmed.empty()) {
      std::u32string chars = util::unicode::decode(trimmed);
      // Cut by code points, not bytes, so that no character is split.
      if (chars.size() > kErrorTextLength) chars.resize(kErrorTextLength);
      return util::unicode::encode(chars);
    }
    if (end == std::string_view::npos) break;
    err.remove_prefix(end + 1);
  }
  return "unknown error";
}

std::string child_path() {
  std::vector<fs::path> folders;
  if (auto home = util::folders::home()) {
    for (const char* sub : {".local/bin", ".claude/local", ".codex/bin"}) {
      folders.push_back(*home / sub);
    }
  }
  folders.emplace_back("/opt/homebrew/bin");
  folders.emplace_back("/usr/local/bin");
  for (auto& entry : detail::path_entries()) folders.push_back(std::move(entry));
  for (const char* system : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
    folders.emplace_back(system);
  }
  std::string joined;
  for (const auto& folder : folders) {
    const std::string& text = folder.native();
    // PATH has no escape for a colon, so one such folder empties the whole list. Only the home
    // folders can bring one in, since the entries of PATH were split at colons.
    if (text.find(':') != std::string::npos) return {};
    if (!joined.empty()) joined += ':';
    joined += text;
  }
  return joined;
}

std::optional<std::string_view> picture_media_type(std::string_view bytes) {
  if (bytes.size() >= 4 && bytes.substr(0, 4) == "GIF8") return "image/gif";
  if (bytes.size() >= 4 && bytes.substr(0, 4) == "\x89PNG") return "image/png";
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF") return "image/jpeg";
  // RIFF is a container that other formats share, so the name after the four size bytes has to
  // match too.
  if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP") {
    return "image/webp";
  }
  return std::nullopt;
}

}  // namespace ai

namespace ai::detail {

util::Result<std::string> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return util::Error(std::strerror(errno), errno);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return util::Error(std::strerror(errno), errno);
  return bytes;
}

std::vector<std::string> child_environment() {
  std::vector<std::string> out;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    // Left out so that the PATH added below is the only one.
    if (text.starts_with("PATH=")) continue;
    out.emplace_back(text);
  }
  out.push_back("PATH=" + child_path());
  return out;
}

// Output cut at the cap may end inside a character, so there invalid text is repaired and kept.
// Shorter invalid output becomes empty, which child_error_text() turns into "unknown error".
std::string error_output(const util::process::Outcome& outcome) {
  if (util::unicode::is_valid_utf8(outcome.err)) return outcome.err;
  if (outcome.err.size() >= kErrorOutputCap) return util::unicode::sanitize_utf8(outcome.err);
  return {};
}

}  // namespace ai::detail
