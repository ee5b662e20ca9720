// Item kinds, date conversion, item file paths, new items, shown titles and link domains.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "library/records.h"
#include "library/url.h"
#include "library/util/clock.h"
#include "library/util/file_offsets.h"
#include "library/util/unicode.h"
#include "library/util/uuid.h"

namespace records {

// --- ItemKind -----------------------------------------------------------------

ItemKind ItemKind::parse(std::string_view word) {
  // Matching is exact, case included: "Image" or an empty word falls through to Other. word() does
  // not undo every choice made here: a "gif" is written back as "image", and Other as "file",
  // which parses as File.
  if (word == "image" || word == "gif" || word == "screenshot") return Image;
  if (word == "video") return Video;
  if (word == "link" || word == "page" || word == "bookmark") return Link;
  if (word == "text" || word == "note" || word == "selection") return Text;
  if (word == "file" || word == "pdf" || word == "document") return File;
  return Other;
}

std::string_view ItemKind::word() const {
  switch (value) {
    case Image:
      return "image";
    case Video:
      return "video";
    case Link:
      return "link";
    case Text:
      return "text";
    case File:
    case Other:
      break;
  }
  return "file";
}

// --- DateTime -----------------------------------------------------------------

namespace {

constexpr int64_t kSecondsPerDay = 86'400;

// Plain integer division drops the fraction towards zero, which would put the last second before
// 1970 in day 0. For a = -1 and b = 86'400, q is 0 and the remainder -1; the signs differ, so the
// result is -1.
constexpr int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days since 1970-01-01 of the first and last day of the calendar's year range.
const int64_t kFirstDay = std::chrono::sys_days(std::chrono::year::min() / std::chrono::January / 1)
                              .time_since_epoch()
                              .count();
const int64_t kLastDay =
    std::chrono::sys_days(std::chrono::year::max() / std::chrono::December / 31)
        .time_since_epoch()
        .count();

// Gives nothing for NaN, an infinity or a day outside the calendar. Rounding down rather than
// towards zero keeps the nanoseconds non-negative: -0.25 becomes secs -1 and nanos 750'000'000.
std::optional<DateTime> date_time_in_range(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  const double whole = std::floor(x);
  // Far outside the calendar range anyway; keeps the conversion to integer defined.
  if (whole < -1e15 || whole > 1e15) return std::nullopt;
  const auto secs = static_cast<int64_t>(whole);
  const int64_t day = floor_div(secs, kSecondsPerDay);
  if (day < kFirstDay || day > kLastDay) return std::nullopt;
  double frac = (x - whole) * 1e9;
  auto nanos = static_cast<uint32_t>(frac);
  // The subtraction can round up to a full second: for x = -1e-20 the floor is -1 and x - whole is
  // 1.0, which would give 1'000'000'000 nanoseconds.
  if (nanos > 999'999'999) nanos = 999'999'999;
  return DateTime{secs, nanos};
}

}  // namespace

DateTime DateTime::from_seconds(double x) {
  if (auto dt = date_time_in_range(x)) return *dt;
  if (auto now = date_time_in_range(util::now_seconds())) return *now;
  return DateTime{};
}

// --- Paths --------------------------------------------------------------------

namespace {

// The last component of a path as a name, ignoring trailing separators and "."
// components; nothing when there is none or it is "..".
std::optional<std::string_view> last_normal_component(std::string_view p) {
  // Each pass looks at one component from the end. "a/b/./" first loses its last slash and yields
  // ".", so p shrinks to "a/b/"; the second pass yields "b".
  while (!p.empty()) {
    size_t end = p.size();
    while (end > 0 && p[end - 1] == '/') --end;
    if (end == 0) return std::nullopt;
    size_t start = p.rfind('/', end - 1);
    start = start == std::string_view::npos ? 0 : start + 1;
    std::string_view name = p.substr(start, end - start);
    if (name == "..") return std::nullopt;
    if (name != ".") return name;
    p = p.substr(0, start);
  }
  return std::nullopt;
}

// The name up to its last "." (the whole name when it has none, or when its
// only "." is its first character), and the part after that ".".
struct NameParts {
  std::string_view stem;
  std::optional<std::string_view> extension;
};

NameParts split_name(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
  // "archive.tar.gz" splits into "archive.tar" and "gz". A name that ends in a dot has an
  // extension that is present but empty.
  return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

// Judges the text alone, without looking at the disk; links are dealt with in
// ItemFileResolver::resolve. Empty and "." segments pass in the middle, as in "a//b" or "a/./b",
// but the last segment must be a name, so "a/" is refused.
bool is_safe_file_path(std::string_view file_path) {
  if (file_path.empty() || file_path.front() == '/') return false;
  // A NUL would end the path early in system calls that take a C string, so the path checked and
  // the path opened could differ.
  if (file_path.find('\0') != std::string_view::npos) return false;
  std::string_view last;
  size_t start = 0;
  while (true) {
    size_t slash = file_path.find('/', start);
    std::string_view segment = file_path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment == "..") return false;
    last = segment;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return !last.empty() && last != ".";
}

std::optional<fs::path> item_path(const fs::path& root, std::string_view file_path) {
  if (!is_safe_file_path(file_path)) return std::nullopt;
  std::string text = (root / "items").native();
  if (text.empty() || text.back() != '/') text += '/';
  text += file_path;
  return fs::path(std::move(text));
}

util::Result<fs::path> real_items_folder(const fs::path& root) {
  std::error_code ec;
  const fs::path real_root = fs::canonical(root, ec);
  if (ec) return util::errno_error("find " + root.string(), ec.value());
  fs::path items = real_root / "items";
  struct stat st {};
  // lstat describes the link itself; stat would follow it, and the link test below could never be
  // true.
  if (::lstat(items.c_str(), &st) != 0) return util::errno_error("read " + items.string(), errno);
  if (S_ISLNK(st.st_mode)) {
    const fs::path target = fs::read_symlink(items, ec);
    return util::Error(items.string() + " is a link to " + (ec ? "elsewhere" : target.string()));
  }
  if (!S_ISDIR(st.st_mode)) return util::Error(items.string() + " is not a folder");
  return items;
}

// Builds a resolver for one path, so the items folder is looked up on disk at each call. For many
// paths, a single ItemFileResolver does that once and remembers the folders it has seen.
std::optional<fs::path> resolve_item_file(const fs::path& root, std::string_view file_path) {
  return ItemFileResolver(root).resolve(file_path);
}

// The outcome is kept for later calls: either items_ is set, or refused_ holds the error and
// resolve() gives nothing. The body reads root_ because root has been moved from.
ItemFileResolver::ItemFileResolver(fs::path root) : root_(std::move(root)) {
  util::Result<fs::path> items = real_items_folder(root_);
  if (items.ok()) {
    items_ = std::move(items).value();
  } else {
    refused_ = std::move(items).error();
  }
}

// try_emplace adds a default value first, so a failed look-up is remembered as well and not tried
// again. weakly_canonical resolves the part of the path that exists and keeps the rest, so a
// folder not yet created can still get a path.
std::optional<fs::path> ItemFileResolver::real_folder(const fs::path& folder) {
  auto [known, added] = folders_.try_emplace(folder.native());
  if (added) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(folder, ec);
    if (!ec) known->second = std::move(real);
  }
  return known->second;
}

std::optional<fs::path> ItemFileResolver::resolve(std::string_view file_path) {
  if (!items_) return std::nullopt;
  auto path = item_path(root_, file_path);
  if (!path) return std::nullopt;
  // The folder holding the file, with every link followed; the file's own name is kept, so
  // removing a link removes the link and not what it points to.
  const std::optional<fs::path> folder = real_folder(path->parent_path());
  if (!folder) return std::nullopt;
  // Compares component by component, so "/lib/items2" does not count as inside "/lib/items", as it
  // would in a plain text prefix test. Every component of items_ must be matched; the items folder
  // itself qualifies.
  const auto inside = std::mismatch(items_->begin(), items_->end(), folder->begin(), folder->end());
  if (inside.first != items_->end()) return std::nullopt;
  const fs::path name = path->filename();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  // If items/a is a link to items/b, "a/x.png" comes out as items/b/x.png. A link leading outside
  // items was refused by the test above.
  return *folder / name;
}

// --- Item ---------------------------------------------------------------------

std::optional<std::string> Item::file_name() const {
  if (!path) return std::nullopt;
  auto name = last_normal_component(path.text());
  if (!name) return std::nullopt;
  return util::unicode::sanitize_utf8(*name);
}

std::optional<std::string> Item::extension() const {
  auto name = file_name();
  if (!name) return std::nullopt;
  // Works on the name cleaned by file_name(): "photo.jpg" gives "JPG", "README" and ".profile"
  // give nothing, and "photo." gives an empty text.
  auto ext = split_name(*name).extension;
  if (!ext) return std::nullopt;
  return util::unicode::to_upper(*ext);
}

// --- NewItem ------------------------------------------------------------------

NewItem NewItem::new_(ItemKind kind) {
  NewItem item;
  item.id = util::uuid_v4();
  item.kind = kind;
  double now = util::now_seconds();
  item.createdAt = now;
  item.addedAt = now;
  return item;
}

// --- Titles -------------------------------------------------------------------

namespace {

bool has_visible_character(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // Everything before i was ASCII white space, so only the rest decides. The Unicode test takes
    // over from the first non-ASCII byte, since white space also exists beyond ASCII.
    if (c >= 0x80) return util::unicode::has_non_white_space(text.substr(i));
    if (c != ' ' && (c < '\t' || c > '\r')) return true;
  }
  return false;
}

}  // namespace

// Takes the first source with something to show: the title unchanged, the link's domain, then the
// file name without its extension ("2024/cat.png" gives "cat"). A title of white space alone
// counts as absent.
std::string display_title(const std::optional<std::string>& title,
                          const std::optional<std::string>& source,
                          const std::optional<std::string>& file_path) {
  if (title && has_visible_character(*title)) return *title;
  if (source) {
    // An empty domain (a host of only "www.") would show nothing; fall through.
    if (auto domain = domain_of(*source); domain && !domain->empty()) return std::move(*domain);
  }
  if (file_path) {
    if (auto name = last_normal_component(*file_path))
      return util::unicode::sanitize_utf8(split_name(*name).stem);
  }
  return "Untitled";
}

}  // namespace records

// --- Domains --------------------------------------------------------------------

namespace {

bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The host of the most common kind of address ("https://www.example.com/page")
// read without the full parser. Gives nothing when the address needs the full
// parser: anything but plain letters, digits, "-" and "." in the host, a port or
// user name, an internationalised ("xn--") label, an empty label, or a last label
// that could make the host an IPv4 address.
std::optional<std::string> simple_host(std::string_view address) {
  size_t i;
  if (starts_with_ascii_ci(address, "https://"))
    i = 8;
  else if (starts_with_ascii_ci(address, "http://"))
    i = 7;
  else
    return std::nullopt;
  std::string host;
  host.reserve(32);
  for (; i < address.size(); ++i) {
    char c = address[i];
    if (c == '/' || c == '?' || c == '#') break;
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.') {
      host += c;
    } else if (c >= 'A' && c <= 'Z') {
      host += static_cast<char>(c - 'A' + 'a');
    } else {
      return std::nullopt;
    }
  }
  if (host.empty()) return std::nullopt;
  size_t start = 0;
  std::string_view last;
  while (true) {
    size_t dot = host.find('.', start);
    std::string_view label(host.data() + start,
                           (dot == std::string::npos ? host.size() : dot) - start);
    if (label.empty() || label.starts_with("xn--")) return std::nullopt;
    last = label;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (last.front() < 'a' || last.front() > 'z') return std::nullopt;
  return host;
}

}  // namespace

std::optional<std::string> domain_of(std::string_view address) {
  std::optional<std::string> host = simple_host(address);
  if (!host) {
    // Reached when the quick reading declined, which does not make the address bad; only a failed
    // parse or a missing host gives nothing.
    auto parsed = url::parse(address);
    if (!parsed) return std::nullopt;
    host = parsed->host();
    if (!host) return std::nullopt;
  }
  size_t www = 0;
  while (std::string_view(*host).substr(www).starts_with("www.")) www += 4;
  host->erase(0, www);
  return host;
}
