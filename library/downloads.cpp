// Recent downloads: listing a folder newest first, and free names in it.
#include "library/downloads.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <system_error>

#include "library/util/file_offsets.h"
#include "library/util/folders.h"
#include "library/util/unicode.h"

namespace downloads {

namespace {

// Lower case and without the dot, the form in which in_progress compares extensions.
constexpr std::array<std::string_view, 5> kInProgress = {"part", "partial", "download",
                                                         "crdownload", "opdownload"};

std::chrono::system_clock::time_point to_time_point(const struct timespec& ts) {
  using std::chrono::system_clock;
  using Duration = system_clock::duration;
  const auto max_secs = std::chrono::duration_cast<std::chrono::seconds>(Duration::max()).count();
  const auto min_secs = std::chrono::duration_cast<std::chrono::seconds>(Duration::min()).count();
  // The limits are cut to whole seconds, and the boundary seconds themselves are refused, so
  // adding the nanoseconds below cannot overflow the clock's duration.
  if (ts.tv_sec >= max_secs || ts.tv_sec <= min_secs) return system_clock::time_point{};
  return system_clock::time_point{std::chrono::duration_cast<Duration>(
      std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec))};
}

// Decoded first because the test works on code points, not on bytes.
bool has_bidi_control(std::string_view name) {
  std::u32string cps = util::unicode::decode(name);
  return std::any_of(cps.begin(), cps.end(), util::unicode::is_bidi_control);
}

// A name that is one plain component as it is; anything else (separators, ".",
// "..", empty, bidirectional controls that would show it reordered) is cleaned first so
// that it cannot lead out of the folder nor pass for another name.
std::string plain_name(std::string_view name) {
  bool plain = !name.empty() && name != "." && name != ".." &&
               name.find('/') == std::string_view::npos &&
               name.find('\0') == std::string_view::npos && !has_bidi_control(name);
  return plain ? std::string(name) : ingest::sanitize_file_name(name);
}

// lstat does not follow links, so a link whose target is gone still counts as taken.
bool taken(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The value of one `KEY="value"` line of user-dirs.dirs, unescaped, or nothing.
std::optional<std::string> quoted_value(std::string_view line, std::string_view key) {
  if (!line.starts_with(key)) return std::nullopt;
  line.remove_prefix(key.size());
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  // Also turns away longer keys that merely begin with `key`, such as XDG_DOWNLOAD_DIR_OLD.
  if (!line.starts_with('=')) return std::nullopt;
  line.remove_prefix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (!line.starts_with('"')) return std::nullopt;
  line.remove_prefix(1);
  std::string value;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') return value;
    // A backslash makes the next character literal, so an escaped quote does not end the value:
    // a\"b gives a"b. Whatever follows the closing quote is ignored.
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    value.push_back(line[i]);
  }
  return std::nullopt;  // no closing quote
}

}  // namespace

std::optional<fs::path> folder() {
  auto home = util::folders::home();
  if (!home) return std::nullopt;
  std::optional<fs::path> found;
  // A file that cannot be opened yields no lines, which leads to the default at the end.
  std::ifstream file(util::folders::config_dir().parent_path() / "user-dirs.dirs");
  for (std::string line; std::getline(file, line);) {
    std::string_view text = line;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    auto value = quoted_value(text, "XDG_DOWNLOAD_DIR");
    if (!value) continue;
    // $HOME is the only variable expanded. "$HOME/Files" leaves "/Files" to append to the home
    // folder, while "$HOMEX/Files" leaves "X/Files" and is passed over. Relative values are
    // ignored as well.
    if (value->starts_with("$HOME")) {
      std::string rest = value->substr(5);
      if (rest.empty() || rest.starts_with('/')) found = fs::path(home->native() + rest);
    } else if (value->starts_with('/')) {
      found = fs::path(*value);
    }
  }
  // The loop does not stop at a match, so the last usable line wins.
  return found ? *found : *home / "Downloads";
}

bool in_progress(std::string_view name) {
  auto ext = ingest::split_name(name).extension;
  if (!ext) return false;
  std::string lower = util::unicode::to_lower(*ext);
  return std::find(kInProgress.begin(), kInProgress.end(), lower) != kInProgress.end();
}

// Examines the whole folder whatever the limit, because directory order says nothing about age;
// the list is cut only after sorting.
std::vector<Download> recent(const fs::path& folder, size_t limit) {
  std::vector<Download> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // An error part-way ends the listing, and the entries gathered so far are still returned.
    if (ec) break;
    const fs::path& path = it->path();
    // The cleaned name is for filtering and display; `path` keeps the raw bytes, which lstat needs
    // to find the entry.
    std::string name = util::unicode::sanitize_utf8(path.filename().native());
    if (name.starts_with('.') || in_progress(name)) continue;
    struct stat st {};
    // An entry that vanished since it was listed is skipped. For a link, the time and type are
    // those of the link itself.
    if (::lstat(path.c_str(), &st) != 0) continue;
    out.push_back(Download{std::move(name), path, to_time_point(st.st_mtim), S_ISDIR(st.st_mode)});
  }
  // Stable, so entries with equal times keep the order in which the folder listed them.
  std::stable_sort(out.begin(), out.end(),
                   [](const Download& a, const Download& b) { return a.modified > b.modified; });
  if (out.size() > limit) out.resize(limit);
  return out;
}

fs::path free_name(const fs::path& folder, std::string_view name) {
  ingest::NameParts parts = ingest::split_name(plain_name(name));
  // Number 1 stands for the name without a number, so the first alternative is "stem 2.ext".
  for (uint64_t n = 1;; ++n) {
    fs::path candidate = folder / ingest::numbered_name(parts, n);
    if (!taken(candidate)) return candidate;
  }
}

// Prepares the name exactly as free_name does, so both go through the same candidates. The claimed
// name can still differ from an earlier hint if another writer took that one in between.
util::Result<ingest::ClaimedFile> claim_free_name(const fs::path& folder, std::string_view name) {
  return ingest::claim_numbered(folder, ingest::split_name(plain_name(name)));
}

}  // namespace downloads
