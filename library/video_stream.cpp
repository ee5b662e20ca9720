/*
 * Turns the address of a post or video into an address that can be streamed, or an error saying
 * why there is none. The attempts run in a fixed order and stop at the first success: an address
 * that is already direct is returned as it is, then yt-dlp is run as a child process and its
 * output searched, then the page itself is fetched for a video in its meta tags. When all of them
 * fail, the caller gets the error from the yt-dlp step, since the page step gives no reason of its
 * own. The search for the tool walks an ordered list of folders, rebuilt on each call.
 */
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "library/enrich.h"
#include "library/util/folders.h"
#include "library/util/process.h"
#include "library/util/unicode.h"
#include "library/video.h"

namespace video {

namespace fs = std::filesystem;

namespace {

// Asks for a single file with both video and audio: an MP4, else HLS, else anything.
constexpr std::string_view kFormat =
    "best[ext=mp4][vcodec!=none][acodec!=none]/best[protocol^=m3u8][vcodec!=none][acodec!=none]/"
    "best[vcodec!=none][acodec!=none]";

// Lines of a child's output as text; a carriage return before a line feed is dropped.
std::vector<std::string> lines_of(std::string_view bytes) {
  std::string text = util::unicode::sanitize_utf8(bytes);
  std::vector<std::string> lines;
  size_t start = 0;
  // The bound is inclusive, so text ending in a line feed gives a last empty line and empty text
  // gives one empty line: "a\n" becomes "a" and "". The step past the final line sets start to
  // size + 1, which ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Without a line feed after it the carriage return stays: "a\r\nb\r" gives "a" and "b\r".
    if (end < text.size() && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Takes the first line that starts with "http" once trimmed and ignores later ones. This is why
// kFormat asks for video and audio in one file: with separate streams the second address would be
// lost.
std::optional<std::string> first_address(std::string_view out) {
  for (const auto& line : lines_of(out)) {
    std::string trimmed = util::unicode::trim(line);
    if (trimmed.starts_with("http")) return trimmed;
  }
  return std::nullopt;
}

// The last line that mentions "ERROR", without its "ERROR:" prefixes.
std::optional<std::string> last_error(std::string_view err) {
  auto lines = lines_of(err);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->find("ERROR") == std::string::npos) continue;
    // The view points into `lines`, which outlives it. Prefixes are cut only from the start of the
    // line: "ERROR: gone" gives "gone", while a line with "ERROR" further in is returned whole.
    std::string_view line = *it;
    while (line.starts_with("ERROR:")) line.remove_prefix(6);
    return util::unicode::trim(line);
  }
  return std::nullopt;
}

// Runs yt-dlp on the address: the stream address, or why there is none.
StreamResult ask_tool(std::string_view address, const StreamSettings& settings) {
  // Folders given in the settings replace the default search; they are not added to it.
  auto tool = settings.tool_folders ? find_yt_dlp(*settings.tool_folders) : yt_dlp();
  if (!tool) return StreamError{};

  util::process::Options options;
  options.program = *tool;
  options.args = {"--get-url", "--no-playlist",      "--no-warnings",
                  "-f",        std::string(kFormat), std::string(address)};
  auto child = util::process::Child::spawn(options);
  if (!child) return StreamError{"Could not run yt-dlp: " + child.error().message()};

  auto outcome = child->wait(settings.tool_deadline);
  if (!outcome) return StreamError{outcome.error().message()};
  // Checked before the output is read, so whatever a child printed before its deadline is not
  // used.
  if (outcome->timed_out) return StreamError{"yt-dlp took too long"};

  // An address on standard output wins even when the child also reported errors; the error text is
  // looked at only when there is no address.
  if (auto found = first_address(outcome->out)) return *found;
  if (auto error = last_error(outcome->err)) return StreamError{*error};
  return StreamError{"No video in this post"};
}

// The direct video named in the page's meta tags.
std::optional<std::string> page_video(std::string_view address, const StreamSettings& settings) {
  auto page = enrich::fetch(address, enrich::kVideoPageLimit, settings.fetch);
  if (!page || page->content_type.find("html") == std::string::npos) return std::nullopt;
  auto meta = enrich::parse_meta(util::unicode::sanitize_utf8(page->body), page->final_url);
  // The page may name something other than a direct video, such as another page, and that counts
  // as no result.
  if (meta.video && classify(*meta.video) == VideoKind::Direct) return meta.video;
  return std::nullopt;
}

}  // namespace

StreamResult stream_url(std::string_view address, const StreamSettings& settings) {
  if (classify(address) == VideoKind::Direct) return std::string(address);
  StreamResult result = ask_tool(address, settings);
  if (std::holds_alternative<std::string>(result)) return result;
  if (auto video = page_video(address, settings)) return *video;
  // Still the error from ask_tool, kept while the page was tried.
  return result;
}

// The order is the priority, because find_yt_dlp stops at its first match: PATH entries, then the
// fixed folders, then the one under the home folder. Repeated folders are left in and cost only
// another lookup.
std::vector<fs::path> tool_folders() {
  std::vector<fs::path> folders;
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest = path;
    for (;;) {
      auto colon = rest.find(':');
      auto entry = rest.substr(0, colon);
      // An empty PATH entry means the current folder, as in POSIX shells: "/a::/b" gives "/a", "."
      // and "/b".
      folders.push_back(entry.empty() ? fs::path(".") : fs::path(entry));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const char* dir : {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin"}) {
    folders.emplace_back(dir);
  }
  if (auto home = util::folders::home()) folders.push_back(*home / ".local/bin");
  return folders;
}

std::optional<fs::path> find_yt_dlp(const std::vector<fs::path>& folders) {
  for (const auto& folder : folders) {
    fs::path candidate = folder / "yt-dlp";
    std::error_code ec;
    // The error_code overload makes a missing or unreadable folder count as no match instead of
    // throwing, so the search goes on.
    if (fs::is_regular_file(candidate, ec)) {
      // A relative entry such as "." is made absolute, so that the result does not depend on the
      // current folder later. If that fails, the path is returned as it was found.
      fs::path absolute = fs::absolute(candidate, ec);
      return ec ? candidate : absolute;
    }
  }
  return std::nullopt;
}

std::optional<fs::path> yt_dlp() {
  return find_yt_dlp(tool_folders());
}

}  // namespace video
